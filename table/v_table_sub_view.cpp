/*
 * Paints one pane of a table and turns its mouse input into row clicks, header clicks, cell
 * activation and border drags. The pane keeps no scroll position: it asks the owner for offsets
 * and cell edges, and the model for sizes and cell drawing. The mouse handlers share the mode
 * field, which goes from idle to hovering over a border to dragging and back. The hover records
 * which border is meant and where, and the release uses both to offer the model a new size.
 */
#include "table/v_table_sub_view.h"

#include <algorithm>
#include <cstdlib>

#include "platform/views/gui/v_mouse_cursor.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "table/v_table_model.h"
#include "table/v_table_view.h"

VANTREL_DEFINE_CLASS(VTableSubView, VView)

namespace {

// A pressed cell swaps the light and dark edges, so that the same face looks sunken.
void DrawHeaderBevel(VPort& p, const VRect& r, bool pressed) {
    p.fillRect(r, VColor::standard(7));
    const VColor light = VColor::standard(16), dark = VColor::standard(8);
    p.bevel(r, pressed ? dark : light, pressed ? light : dark, 1);
}

}  // namespace

VTableSubView::VTableSubView() = default;

VTableSubView::VTableSubView(VTableModel* m, const VFrame& frame, VTableView* parent, int k)
    : VView(frame, parent), owner(parent), model(m), kind(k) {
    // getRel also yields a position, but only the size is kept.
    int x = 0, y = 0;
    getRel(x, y, width, height);
}

VTableSubView::~VTableSubView() {
    // Capture and cursor both refer to this pane. sizingCursor is freed only after this body has
    // run, so the view lets go of it first.
    if (VNotifier::instance()->mouseCapture() == this) VNotifier::instance()->releaseCapture();
    setCursor(nullptr);
}

// The owner's BodyWidth and BodyHeight read the size stored here.
int VTableSubView::resized(int w, int h) {
    width = w;
    height = h;
    return 0;
}

int VTableSubView::key(int keyCode, char character) {
    return owner ? owner->key(keyCode, character) : 0;
}

// Walks the right and bottom edges from the first scrolled-in column and row. An edge at 100 is
// hit at x 99, 100 and 101 and belongs to the column before it; 98 is inside that column and 102
// goes on to the next. Past the last column or row the index stays -1.
int VTableSubView::HitTest(int x, int y, int& row, int& col) {
    row = col = -1;
    int colCode = 0, rowCode = 0;
    const int xOffset = owner->GetXOffset(), yOffset = owner->GetYOffset();
    const int cols = model->Cols(), rows = model->Rows();
    for (int c = owner->GetFirstCol(); c < cols; ++c) {
        const int e = owner->ColLeft(c + 1) - xOffset;
        if (e - 2 < x && x < e + 2) {
            colCode = kOnColumnBorder;
            col = c;
            break;
        }
        if (x < e) {
            colCode = kInColumn;
            col = c;
            break;
        }
        // Edges only move right from here, so none of the later ones can be in the pane.
        if (e > width) break;
    }
    for (int r = owner->GetFirstRow(); r < rows; ++r) {
        const int e = owner->RowTop(r + 1) - yOffset;
        if (e - 2 < y && y < e + 2) {
            rowCode = kOnRowBorder;
            row = r;
            break;
        }
        if (y < e) {
            rowCode = kInRow;
            row = r;
            break;
        }
        if (e > height) break;
    }
    if (colCode == 0 && rowCode == 0) return kNothing;
    // A header looks at one axis only; the index of the other axis may be set or still -1.
    if (kind == kColHeader) return colCode;
    if (kind == kRowHeader) return rowCode;
    // A cell of the body lies inside both a row and a column.
    return colCode != 0 && rowCode != 0 ? kInCell : kNothing;
}

void VTableSubView::HighlightCell(int row, int col) {
    if (kind == kBody) {
        if (row < 0 || col < 0) return;
        // The highlight frame is drawn with a pen two pixels wide, so the repainted area reaches
        // one pixel beyond the band.
        VRect band = owner->HighlightBand(row, col, owner->GetHighlightExtent());
        invalidateRect(VRect(band.left - 1, band.top - 1, band.right + 1, band.bottom + 1));
        return;
    }
    if (!(owner->GetFlags() & VTableView::kHeadersShowCurrent)) return;
    if (kind == kRowHeader && row >= 0) {
        const int top = owner->RowTop(row) - owner->GetYOffset() - 1;
        invalidateRect(VRect::fromSize(0, top, width, model->RowHeight(row) + 2));
    } else if (kind == kColHeader && col >= 0) {
        const int left = owner->ColLeft(col) - owner->GetXOffset() - 1;
        invalidateRect(VRect::fromSize(left, 0, model->ColWidth(col) + 2, height));
    }
}

void VTableSubView::RedrawCell(int row, int col) {
    if (kind != kBody || row < 0 || col < 0) return;
    const int x = owner->ColLeft(col) - owner->GetXOffset();
    const int y = owner->RowTop(row) - owner->GetYOffset();
    // Cells are drawn from one pixel left of and above their origin, and the margin covers that
    // shared edge.
    invalidateRect(
        VRect(x - 1, y - 1, x + model->ColWidth(col) + 1, y + model->RowHeight(row) + 1));
}

int VTableSubView::paint() {
    std::unique_ptr<VRect> area = VNotifier::instance()->paintRect();
    // Without an update rectangle the whole pane is painted.
    const VRect update = area ? *area : VRect(0, 0, width, height);
    VPort p(this);
    if (!p.open()) return 1;
    // The model draws through the owner's port. It is valid only during this paint and is set back
    // to null before the port closes.
    owner->SetPort(&p);
    if (kind == kBody)
        PaintBody(p, update);
    else
        PaintHeader(p, update);
    // Comes last, because the line inverts what has already been painted.
    if (mode == kDraggingRow || mode == kDraggingCol) DrawGuideLine(p);
    owner->SetPort(nullptr);
    p.close();
    return 1;
}

// One routine serves both headers; the start and size helpers choose the axis.
void VTableSubView::PaintHeader(VPort& p, const VRect& update) {
    const bool rows = kind == kRowHeader;
    const int offset = rows ? owner->GetYOffset() : owner->GetXOffset();
    const int count = rows ? model->Rows() : model->Cols();
    const int current = rows ? owner->GetCurrentRow() : owner->GetCurrentCol();
    const bool showCurrent = (owner->GetFlags() & VTableView::kHeadersShowCurrent) != 0;
    auto start = [&](int i) { return rows ? owner->RowTop(i) : owner->ColLeft(i); };
    auto size = [&](int i) { return rows ? model->RowHeight(i) : model->ColWidth(i); };
    // The update area is moved into table coordinates, where the row and column edges are kept.
    const int from = (rows ? update.top : update.left) + offset;
    const int to = (rows ? update.bottom : update.right) + offset;
    int i = rows ? owner->GetFirstRow() : owner->GetFirstCol();
    while (i < count && start(i + 1) < from) ++i;
    // The loop has no count test of its own: at i equal to count it fills the space behind the
    // last header cell with one bevel and stops.
    for (; start(i) < to; ++i) {
        // One pixel back, so that neighbouring cells share their border.
        const int at = start(i) - offset - 1;
        if (i >= count) {
            const VRect rest =
                rows ? VRect(0, at, width, update.bottom) : VRect(at, 0, update.right, height);
            DrawHeaderBevel(p, rest, false);
            break;
        }
        const VRect cell = rows ? VRect::fromSize(0, at, width, size(i) + 1)
                                : VRect::fromSize(at, 0, size(i) + 1, height);
        owner->SetCellRect(cell);
        DrawHeaderBevel(p, cell, showCurrent && i == current);
        if (rows)
            model->DrawRowHeader(*owner, i);
        else
            model->DrawColHeader(*owner, i);
    }
}

// Finds the half-open ranges r0 to r1 and c0 to c1 that touch the update area. With rows 20 high,
// an offset of 40 and an update from y 30 to 70, the table range is 70 to 110, which gives r0 = 3
// and r1 = 6.
void VTableSubView::PaintBody(VPort& p, const VRect& update) {
    const int xOffset = owner->GetXOffset(), yOffset = owner->GetYOffset();
    const int rows = model->Rows(), cols = model->Cols();
    const int top = update.top + yOffset, bottom = update.bottom + yOffset;
    const int left = update.left + xOffset, right = update.right + xOffset;
    int r0 = owner->GetFirstRow();
    while (r0 < rows && owner->RowTop(r0 + 1) < top) ++r0;
    int r1 = r0;
    while (r1 < rows && owner->RowTop(r1) < bottom) ++r1;
    int c0 = owner->GetFirstCol();
    while (c0 < cols && owner->ColLeft(c0 + 1) < left) ++c0;
    int c1 = c0;
    while (c1 < cols && owner->ColLeft(c1) < right) ++c1;

    const int gridMode = owner->GetGridMode();
    // Bevelled columns fill the pane themselves, so they need no background.
    if (gridMode != VTableView::kBevelledColumns) {
        const VBrush* background = owner->getBackground();
        p.fillRect(update, background ? *background : VBrush(VColor::standard(16)));
    }
    if (gridMode == VTableView::kGridLines) {
        const int lastRight = owner->ColLeft(c1) - xOffset;
        const int lastBottom = owner->RowTop(r1) - yOffset;
        p.setPen(VPen(VColor::standard(7), 1));
        for (int r = r0; r < r1; ++r) {
            // The line takes the last pixel of the row, inside its height.
            const int y = owner->RowTop(r + 1) - yOffset - 1;
            p.line(update.left, y, lastRight, y);
        }
        for (int c = c0; c < c1; ++c) {
            const int x = owner->ColLeft(c + 1) - xOffset - 1;
            p.line(x, update.top, x, lastBottom);
        }
        contentHeight = r1 < rows ? height : lastBottom;
        contentWidth = c1 < cols ? width : lastRight;
    } else if (gridMode == VTableView::kBevelledColumns) {
        for (int c = c0; c < c1; ++c)
            DrawHeaderBevel(
                p,
                VRect::fromSize(owner->ColLeft(c) - xOffset - 1, 0, model->ColWidth(c) + 1, height),
                false);
        const int lastRight = owner->ColLeft(c1) - xOffset - 1;
        // Fills the room right of the last column with one more bevel.
        if (lastRight < width) DrawHeaderBevel(p, VRect(lastRight, 0, width, height), false);
        contentWidth = width;
        contentHeight = height;
    }
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
            // The rectangle takes in the cell's own grid lines and those of its left and upper
            // neighbours.
            owner->SetCellRect(VRect::fromSize(owner->ColLeft(c) - xOffset - 1,
                                               owner->RowTop(r) - yOffset - 1,
                                               model->ColWidth(c) + 1, model->RowHeight(r) + 1));
            model->DrawCell(*owner, r, c);
        }
    // A paint that runs while the owner's scrolling flag is set leaves the highlights out.
    if (!owner->IsScrolling()) owner->DrawHighlights(p);
}

// Black with this raster operation inverts the pixels, so the line shows on any background. The
// mode is put back to copy for later drawing.
void VTableSubView::DrawGuideLine(VPort& p) {
    p.setRop(VPort::notXorPen);
    if (mode == kDraggingRow)
        p.fillRect(VRect(0, dragLine, width, dragLine + 1), VColor(0, 0, 0));
    else
        p.fillRect(VRect(dragLine, 0, dragLine + 1, height), VColor(0, 0, 0));
    p.setRop(VPort::copy);
}

// Uses the current mode and dragLine, so it must run before either of them changes to clear the
// old line, and again after a move to show the new one.
void VTableSubView::InvalidateGuideLine() {
    if (mode == kDraggingRow)
        invalidateRect(VRect(0, dragLine - 1, width, dragLine + 2));
    else if (mode == kDraggingCol)
        invalidateRect(VRect(dragLine - 1, 0, dragLine + 2, height));
}

void VTableSubView::SetSizingCursor(int cursorKind) {
    // Frees the previous cursor, which RestoreCursor has already taken off the view, since each
    // way back to idle passes through it.
    sizingCursor = std::make_unique<VMouseCursor>(cursorKind);
    setCursor(sizingCursor.get());
}

void VTableSubView::RestoreCursor() {
    setCursor(nullptr);
}

int VTableSubView::mouseDouble(int x, int y) {
    if (mode != kIdle) return 1;
    int row = -1, col = -1;
    // Only the body yields kInCell, so double clicks on headers do nothing.
    if (HitTest(x, y, row, col) == kInCell) owner->ActivateCell(row, col);
    return 1;
}

int VTableSubView::mouseDown(int x, int y) {
    VNotifier* n = VNotifier::instance();
    if (mode == kOverRowBorder || mode == kOverColBorder) {
        // With the mouse captured, moves and the release still arrive when the pointer leaves the
        // header.
        n->captureMouse(this);
        mode = mode == kOverRowBorder ? kDraggingRow : kDraggingCol;
        dragLine = mode == kDraggingRow ? y : x;
        InvalidateGuideLine();
        return 1;
    }
    if (mode != kIdle) return 1;
    int row = -1, col = -1;
    const int code = HitTest(x, y, row, col);
    // Cells and row headers both report just the row; Shift asks to extend the selection.
    if (code == kInCell || code == kInRow)
        owner->RowClicked(row, n->isKeyDown(kVkShift) ? 1 : 0);
    else if (code == kInColumn)
        owner->ColumnHeaderClicked(col);
    return 1;
}

int VTableSubView::mouseMove(int x, int y, int buttonDown) {
    if (!(owner->GetFlags() & VTableView::kDragBorders)) return 0;
    // The body stops here, so its mode stays idle and borders can be dragged only in the headers.
    if (buttonDown || kind == kBody) {
        if (mode == kDraggingRow || mode == kDraggingCol) {
            // Called before and after the change, so that the old and the new line are both
            // repainted.
            InvalidateGuideLine();
            dragLine = mode == kDraggingRow ? y : x;
            InvalidateGuideLine();
        }
        return 1;
    }
    int row = -1, col = -1;
    switch (mode) {
        case kIdle: {
            const int code = HitTest(x, y, row, col);
            if (code == kOnRowBorder) {
                SetSizingCursor(VNotifier::sizeNS);
                mode = kOverRowBorder;
                // Kept from the hover on, because mouseDown starts the drag without another hit
                // test.
                dragIndex = row;
                dragStart = y;
            } else if (code == kOnColumnBorder) {
                SetSizingCursor(VNotifier::sizeWE);
                mode = kOverColBorder;
                dragIndex = col;
                dragStart = x;
            }
            break;
        }
        case kOverRowBorder:
            // The hover ends by distance from where it began, not by a new hit test: 3 pixels for
            // rows, 6 for columns.
            if (std::abs(y - dragStart) >= 3) {
                RestoreCursor();
                mode = kIdle;
            }
            break;
        case kOverColBorder:
            if (std::abs(x - dragStart) >= 6) {
                RestoreCursor();
                mode = kIdle;
            }
            break;
        default:
            // A drag whose button went up elsewhere.
            InvalidateGuideLine();
            RestoreCursor();
            mode = kIdle;
            break;
    }
    return 1;
}

int VTableSubView::mouseExit(int /*buttonDown*/) {
    // A drag holds the mouse; only a hover ends when the pointer leaves.
    if (mode == kOverRowBorder || mode == kOverColBorder) {
        RestoreCursor();
        mode = kIdle;
    }
    return 1;
}

int VTableSubView::mouseUp(int x, int y) {
    if (mode == kIdle) return 1;
    VNotifier* n = VNotifier::instance();
    if (n->mouseCapture() == this) n->releaseCapture();
    RestoreCursor();
    if (mode == kDraggingRow || mode == kDraggingCol) {
        // Needs the dragging mode and so runs before the mode goes idle.
        InvalidateGuideLine();
        const bool rows = mode == kDraggingRow;
        const int old = rows ? model->RowHeight(dragIndex) : model->ColWidth(dragIndex);
        // The size changes by the distance from the hover point. A column 60 wide, hovered at 200
        // and released at 215, becomes 75; released at 120 it would be -20 and is held at 1.
        const int size = std::max(1, (rows ? y : x) + old - dragStart);
        mode = kIdle;
        const int accepted =
            rows ? model->SetRowHeight(dragIndex, size) : model->SetColWidth(dragIndex, size);
        // A stored size makes the owner's cached edges stale. The redraw follows even when the
        // size was refused.
        if (accepted) owner->ResetLayout();
        owner->RedrawAll();
    }
    mode = kIdle;
    return 1;
}
