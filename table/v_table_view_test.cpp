/*
 * Drives a real table view inside a shown window with scripted mouse and key input, and checks it
 * against a model whose sizes are easy to compute by hand. Each test calls Make first, which
 * builds the model and the view and drains the pending events, so layout has settled before
 * anything is measured. With rows of 20 and columns of 50 pixels, expected positions are plain
 * multiples, and the model's draw counter shows how much of the body a scroll repainted.
 */
#include "table/v_table_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "table/v_table_sub_view.h"

namespace {

namespace t = vantrel::testing;

// A model of r rows and c columns, rows 20 and columns 50 pixels, that
// takes new sizes and counts its drawing.
class GridModel : public VTableModel {
  public:
    GridModel(int r, int c) : rows(r), cols(c), heights(r, 20), widths(c, 50) {}
    int Rows() override { return rows; }
    int Cols() override { return cols; }
    int RowHeight(int row) override {
        // An index outside the table gets the default size instead of reading past the vector; the
        // setters refuse such an index with 0.
        return row >= 0 && row < rows ? heights[static_cast<std::size_t>(row)] : 20;
    }
    int ColWidth(int col) override {
        return col >= 0 && col < cols ? widths[static_cast<std::size_t>(col)] : 50;
    }
    int SetColWidth(int col, int w) override {
        if (col < 0 || col >= cols) return 0;
        widths[static_cast<std::size_t>(col)] = w;
        return 1;
    }
    int SetRowHeight(int row, int h) override {
        if (row < 0 || row >= rows) return 0;
        heights[static_cast<std::size_t>(row)] = h;
        return 1;
    }
    void DrawCell(VTableView&, int, int) override { ++cellsDrawn; }
    int rows, cols;
    std::vector<int> heights, widths;
    int cellsDrawn = 0;
};

class TableWidget : public ::testing::Test {
  protected:
    // The view owns the model passed to it, so the fixture deletes only the view. A test that
    // calls Make again must delete the old view first, since both pointers are overwritten here.
    // The default column header of 18 leaves a body 200 pixels high, exactly ten rows.
    void Make(int rows, int cols, int rowHeader = 0, int colHeader = 18) {
        model = new GridModel(rows, cols);
        view = new VTableView(model, VFrame(0, 0, 300, 218), &top, rowHeader, colHeader);
        top.show();
        t::drain();
    }
    // Runs before the members are destroyed, so the view goes while its parent window still
    // exists.
    ~TableWidget() override { delete view; }
    VWindow top{VFrame(0, 0, 400, 300), nullptr};
    GridModel* model = nullptr;
    VTableView* view = nullptr;
};

TEST_F(TableWidget, HitTestsFindCellsAndBordersWithinAPixel) {
    Make(30, 10, 40, 18);
    VTableSubView* body = view->GetBody();
    VTableSubView* header = view->GetColHeader();
    VTableSubView* rowHeader = view->GetRowHeader();
    struct Case {
        VTableSubView* pane;
        int x, y, code, row, col;
    };
    // Coordinates are relative to the pane. The border between columns 0 and 1 lies at x = 50: 49
    // and 51 hit it, 48 and 52 fall in the columns beside it. A border belongs to the column or
    // row before it, so 51 still reports column 0 and y = 21 reports row 0.
    const Case cases[] = {
        {body, 10, 10, VTableSubView::kInCell, 0, 0},
        {body, 60, 45, VTableSubView::kInCell, 2, 1},
        {header, 25, 5, VTableSubView::kInColumn, -1, 0},
        {header, 49, 5, VTableSubView::kOnColumnBorder, -1, 0},
        {header, 51, 5, VTableSubView::kOnColumnBorder, -1, 0},
        {header, 52, 5, VTableSubView::kInColumn, -1, 1},
        {header, 48, 5, VTableSubView::kInColumn, -1, 0},
        {rowHeader, 5, 21, VTableSubView::kOnRowBorder, 0, -1},
        {rowHeader, 5, 30, VTableSubView::kInRow, 1, -1},
    };
    for (const Case& c : cases) {
        // No case expects -9, so an output left unset fails the comparison.
        int row = -9, col = -9;
        EXPECT_EQ(c.pane->HitTest(c.x, c.y, row, col), c.code) << c.x << "," << c.y;
        // A column header hit is checked for its column alone and a row header hit for its row
        // alone; the -1 entries in the table stand for the unchecked side.
        if (c.pane != header) {
            EXPECT_EQ(row, c.row) << c.x << "," << c.y;
        }
        if (c.pane != rowHeader) {
            EXPECT_EQ(col, c.col) << c.x << "," << c.y;
        }
    }
    // Right of the last column of a narrow table: nothing.
    delete view;
    // Two columns end at x = 100, so x = 200 is beyond the table though still inside the pane.
    Make(3, 2);
    int row = 0, col = 0;
    EXPECT_EQ(view->GetColHeader()->HitTest(200, 5, row, col), VTableSubView::kNothing);
    EXPECT_EQ(view->GetBody()->HitTest(200, 10, row, col), VTableSubView::kNothing);
}

TEST_F(TableWidget, FewRowsHideTheBarAndKeysMoveOnlyWithoutModifiers) {
    // Five rows take 100 of 200 pixels and three columns 150 of 300, so neither bar is needed; 40
    // rows and 12 columns need 800 and 600.
    Make(5, 3);
    EXPECT_FALSE(view->isScrollBarShown(true));
    EXPECT_FALSE(view->isScrollBarShown(false));
    EXPECT_EQ(view->GetFirstRow(), 0);
    delete view;
    Make(40, 12);
    EXPECT_TRUE(view->isScrollBarShown(true));
    EXPECT_TRUE(view->isScrollBarShown(false));
    ASSERT_EQ(view->SetCurrentCell(0, 0), 1);
    view->key(kVkDown, 0);
    view->key(kVkRight, 0);
    EXPECT_EQ(view->GetCurrentRow(), 1);
    EXPECT_EQ(view->GetCurrentCol(), 1);
    // Modifiers arrive as bits combined with the key code. Neither these two keys nor End may move
    // the current cell from (1, 1).
    view->key(int(kVkDown) | int(kKeyShift), 0);
    view->key(int(kVkRight) | int(kKeyCtrl), 0);
    view->key(kVkEnd, 0);
    EXPECT_EQ(view->GetCurrentRow(), 1);
    EXPECT_EQ(view->GetCurrentCol(), 1);
    const int page = view->VisibleRows();
    view->key(kVkNext, 0);
    EXPECT_EQ(view->GetCurrentRow(), 1 + page);
    // The current cell is kept in sight.
    EXPECT_GE(1 + page, view->GetFirstRow());
    EXPECT_LT(1 + page, view->GetFirstRow() + view->VisibleRows());
    // Page Down with less than a page below: nothing.
    ASSERT_EQ(view->SetCurrentCell(40 - page + 1, 1), 1);
    // A page further would be row 41, past the last row 39, and the move is refused as a whole,
    // not shortened to the last row.
    view->key(kVkNext, 0);
    EXPECT_EQ(view->GetCurrentRow(), 40 - page + 1);
    view->key(kVkUp, 0);
    EXPECT_EQ(view->GetCurrentRow(), 40 - page);
}

TEST_F(TableWidget, ScrollingFarRepaintsInsteadOfMovingPixels) {
    Make(200, 3);
    t::drain();
    // Paints whatever is still pending, so that the counter starts from a settled body and counts
    // the scroll alone.
    view->GetBody()->updateNow();
    model->cellsDrawn = 0;
    view->ScrollBy(2, 0);
    view->GetBody()->updateNow();
    const int strip = model->cellsDrawn;
    // Two new rows of three cells (and the row cut at the bottom).
    EXPECT_GT(strip, 0);
    EXPECT_LE(strip, 4 * 3);
    model->cellsDrawn = 0;
    // Far more rows than the body shows, so no old pixels can be reused and every visible cell is
    // drawn. The offset adds up over both scrolls: 2 + 50 rows of 20 pixels.
    view->ScrollBy(50, 0);
    view->GetBody()->updateNow();
    EXPECT_GE(model->cellsDrawn, view->VisibleRows() * 3);
    EXPECT_EQ(view->GetYOffset(), 52 * 20);
    // Scrolling back past the top stops at the first row.
    view->ScrollBy(-100, 0);
    EXPECT_EQ(view->GetFirstRow(), 0);
    EXPECT_EQ(view->GetYOffset(), 0);
}

TEST_F(TableWidget, RowBordersDragToAHeightOfAtLeastOnePixel) {
    // Hovering is tested through plain moves, so move reports are switched on in the shared
    // notifier and switched off again at the end.
    VNotifier::instance()->enableMouseMoves(1);
    Make(10, 3, 40, 18);
    VTableSubView* rows = view->GetRowHeader();
    t::mouseMove(rows, 10, 20);
    ASSERT_EQ(rows->GetMode(), VTableSubView::kOverRowBorder);
    // The row hover ends 3 pixels from where it began.
    t::mouseMove(rows, 10, 23);
    EXPECT_EQ(rows->GetMode(), VTableSubView::kIdle);
    t::mouseMove(rows, 10, 40);
    ASSERT_EQ(rows->GetMode(), VTableSubView::kOverRowBorder);
    t::mouseDown(rows, 10, 40);
    t::mouseMove(rows, 10, 48, true);
    t::mouseUp(rows, 10, 48);
    // The border of row 1 went from 40 to 48, so its height grows from 20 to 28 and row 2 now
    // starts at 20 + 28.
    EXPECT_EQ(model->RowHeight(1), 28);
    EXPECT_EQ(view->RowTop(2), 48);
    t::mouseMove(rows, 10, 48);
    t::mouseDown(rows, 10, 48);
    // The release point alone sets the height, with no move before it. Row 1 starts at 20, so y =
    // 2 would give -18, which is held at 1.
    t::mouseUp(rows, 10, 2);
    EXPECT_EQ(model->RowHeight(1), 1);
    VNotifier::instance()->enableMouseMoves(0);
}

}  // namespace
