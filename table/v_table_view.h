#pragma once

// The program's table widget: up to three panes (a column header along the
// top, a row header along the left and the body with the cells), the
// window's two scroll bars, the scroll position, the current cell, a cache
// of row and column positions and the cell callbacks of its owner. The
// panes paint through the table model and turn the mouse into selections,
// sorts and border drags.
//
// Highlights are state: a change invalidates the band it touches and the
// body draws every highlight after its cells, so that a repaint, a scroll
// or a covered window never leaves a stale frame.

#include <functional>
#include <memory>

#include "platform/views/gui/v_rect.h"
#include "platform/views/gui/v_view.h"
#include "table/v_table_model.h"

class VPort;
class VTableSubView;

class VTableView : public VView {
    VANTREL_CLASS(VTableView)
  public:
    enum HighlightStyle { kInvertedOutline = 0, kInvertedFill = 1, kNoHighlight = 2 };
    enum HighlightExtent { kCellBand = 0, kRowBand = 1, kColumnBand = 2 };
    enum GridMode { kGridLines = 1, kBevelledColumns = 2 };
    enum Flags { kHeadersShowCurrent = 1, kDragBorders = 2 };

    VTableView();
    // The view owns the model (null: its own plain model).
    VTableView(VTableModel* model, const VFrame& frame, VWindow* parent, int rowHeaderWidth,
               int colHeaderHeight, int style = 0);
    ~VTableView() override;

    void Init(VTableModel* model, int rowHeaderWidth, int colHeaderHeight);
    void SetModel(VTableModel* model, int rowHeaderWidth, int colHeaderHeight);
    VTableModel* GetModel() const { return model; }

    template <class C>
    void SetCellCallbacks(C* client, int (C::*cellChanged)(VTableView*, int, int),
                          int (C::*mayLeaveCell)(VTableView*, int, int),
                          int (C::*cellActivated)(VTableView*, int, int)) {
        if (!client) return;
        auto bind = [client](int (C::*op)(VTableView*, int, int)) {
            return op ? CellCallback([client, op](VTableView* v, int r, int c) {
                return (client->*op)(v, r, c);
            })
                      : CellCallback();
        };
        cellChangedCallback = bind(cellChanged);
        mayLeaveCallback = bind(mayLeaveCell);
        cellActivatedCallback = bind(cellActivated);
    }
    void SetHighlight(int style, int extent) {
        highlightStyle = style;
        highlightExtent = extent;
    }
    int GetHighlightExtent() const { return highlightExtent; }
    int GetGridMode() const { return gridMode; }
    void SetHeaderCurrentState(int flag);
    int GetFlags() const { return flags; }

    int SetCurrentCell(int row, int col);
    int ActivateCell(int row, int col);
    // The cell's band is repainted with the highlight as it now stands.
    void HighlightCell(int row, int col, int rowChanged, int colChanged);
    void RedrawCell(int row, int col);
    // Every pane repainted whole.
    void RedrawAll();

    int ColLeft(int col);
    int RowTop(int row);
    int VisibleRows();
    int VisibleCols();
    void ScrollBy(int rows, int cols);
    int EnsureVisible(int row, int col);
    void UpdateScrollBars();
    void ResetLayout();
    VRect CellRect(int row, int col);

    int GetCurrentRow() const { return currentRow; }
    int GetCurrentCol() const { return currentCol; }
    void SetCurrentRow(int row) { currentRow = row; }
    void SetCurrentCol(int col) { currentCol = col; }
    int GetFirstRow() const { return firstRow; }
    int GetFirstCol() const { return firstCol; }
    int GetXOffset() const { return xOffset; }
    int GetYOffset() const { return yOffset; }
    int IsScrolling() const { return scrolling; }
    VTableSubView* GetBody() const { return body; }
    VTableSubView* GetRowHeader() const { return rowHeader; }
    VTableSubView* GetColHeader() const { return colHeader; }

    // The port and area of the cell or header now being drawn.
    VPort* GetPort() const { return port; }
    void SetPort(VPort* p) { port = p; }
    const VRect& GetCellRect() const { return cellRect; }
    void SetCellRect(const VRect& r) { cellRect = r; }

    // The body's band of a cell, row or column in pane coordinates.
    VRect HighlightBand(int row, int col, int extent);
    // Drawn by the body after its cells (not while scrolling): the current
    // cell's highlight; the selecting view draws its selection instead.
    virtual void DrawHighlights(VPort& bodyPort);
    // A band inverted as the style says (outline 2 pixels wide, or filled).
    static void DrawBand(VPort& bodyPort, const VRect& band, int style);
    // A header click on a column (the selecting view sorts by it).
    virtual void ColumnHeaderClicked(int /*col*/) {}
    // A click in the body or the row header (the selecting view selects).
    virtual void RowClicked(int /*row*/, int /*extend*/) {}

    virtual int CellChanged(int row, int col);
    virtual int MayLeaveCell(int row, int col);
    virtual int VerticalScrolled(int position);
    virtual int HorizontalScrolled(int position);

    int key(int keyCode, char character) override;
    int paint() override;
    int erase() override { return 1; }
    int resized(int w, int h) override;
    int lineUp() override;
    int lineDown() override;
    int pageUp() override;
    int pageDown() override;
    int thumbTracking(int pos) override;
    int thumbPosition(int pos) override;
    int lineLeft() override;
    int lineRight() override;
    int pageLeft() override;
    int pageRight() override;
    int thumbTrackingH(int pos) override;
    int thumbPositionH(int pos) override;

  protected:
    // The panes placed on the client area; the visible counts go stale.
    void LayoutPanes();

  private:
    using CellCallback = std::function<int(VTableView*, int, int)>;
    void DeletePanes();
    void ResetFields();
    int BodyWidth() const;
    int BodyHeight() const;

    VTableModel defaultModel;
    VTableModel* model = &defaultModel;
    VTableSubView* body = nullptr;
    VTableSubView* rowHeader = nullptr;
    VTableSubView* colHeader = nullptr;
    int rowHeaderWidth = 0;
    int colHeaderHeight = 0;
    int cachedRow = 0;
    int cachedRowTop = 0;
    int cachedCol = 0;
    int cachedColLeft = 0;
    int visibleRowsCache = -1;
    int visibleColsCache = -1;
    int highlightStyle = kInvertedOutline;
    int highlightExtent = kCellBand;
    int gridMode = kGridLines;
    int flags = kHeadersShowCurrent | kDragBorders;
    int currentRow = -1;
    int currentCol = -1;
    int xOffset = 0;
    int yOffset = 0;
    int firstRow = 0;
    int firstCol = 0;
    int scrolling = 0;
    int scrollBarUpdates = 0;
    int verticalMax = 0;
    int horizontalMax = 0;
    VPort* port = nullptr;
    VRect cellRect;
    CellCallback cellChangedCallback;
    CellCallback mayLeaveCallback;
    CellCallback cellActivatedCallback;
};

VANTREL_CLASS_RECORD(VTableView);
