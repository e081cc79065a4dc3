/*
 * Keeps the scroll position and current cell of a table and lays out its body and header panes.
 * Scroll bar events are clamped and passed to ScrollBy, which moves the pixels and refits the
 * bars; key presses go through SetCurrentCell, which may scroll to show the new cell. The first
 * row and column are the scroll position, and the pixel offsets must match their edges. Row and
 * column edges and the visible counts are cached, so ResetLayout must follow a change of sizes in
 * the model. The view owns the model it is given, apart from its built-in default.
 */
#include "table/v_table_view.h"

#include <algorithm>
#include <cstdlib>

#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_port.h"
#include "table/v_table_sub_view.h"

VANTREL_DEFINE_CLASS(VTableView, VView)

VTableView::VTableView() = default;

VTableView::VTableView(VTableModel* m, const VFrame& frame, VWindow* parent, int rowHeaderWidth,
                       int colHeaderHeight, int style)
    : VView(frame, parent, style) {
    // Both bars start enabled; Init ends in UpdateScrollBars, which hides those not needed.
    setScrollBars(true, true);
    Init(m, rowHeaderWidth, colHeaderHeight);
}

VTableView::~VTableView() {
    // The panes point at the model, so they go before it.
    DeletePanes();
    if (model != &defaultModel) delete model;
}

// Init calls this too, so SetModel puts highlight style, grid mode and flags back to these
// defaults. The callbacks are not touched.
void VTableView::ResetFields() {
    cachedRow = cachedRowTop = cachedCol = cachedColLeft = 0;
    // -1 means not counted yet; 0 is a real count, when not even one row or column fits.
    visibleRowsCache = visibleColsCache = -1;
    highlightStyle = kInvertedOutline;
    highlightExtent = kCellBand;
    gridMode = kGridLines;
    flags = kHeadersShowCurrent | kDragBorders;
    currentRow = currentCol = -1;
    xOffset = yOffset = firstRow = firstCol = 0;
    scrolling = 0;
    scrollBarUpdates = 0;
    port = nullptr;
}

// Does not delete older panes, so the caller must have done that. Without a native window no panes
// are made and both header sizes become 0.
void VTableView::Init(VTableModel* m, int rowHeaderW, int colHeaderH) {
    ResetFields();
    model = m ? m : &defaultModel;
    rowHeaderWidth = rowHeaderW;
    colHeaderHeight = colHeaderH;
    if (!hasNativeWindow()) {
        rowHeaderWidth = colHeaderHeight = 0;
        return;
    }
    int w = 0, h = 0;
    getClientSize(w, h);
    if (colHeaderHeight >= 1)
        colHeader =
            new VTableSubView(model, VFrame(rowHeaderWidth, 0, w - rowHeaderWidth, colHeaderHeight),
                              this, VTableSubView::kColHeader);
    if (rowHeaderWidth >= 1)
        rowHeader = new VTableSubView(
            model, VFrame(0, colHeaderHeight, rowHeaderWidth, h - colHeaderHeight), this,
            VTableSubView::kRowHeader);
    body = new VTableSubView(
        model, VFrame(rowHeaderWidth, colHeaderHeight, w - rowHeaderWidth, h - colHeaderHeight),
        this, VTableSubView::kBody);
    // Comes after the body exists, because the visible counts are taken from its size.
    UpdateScrollBars();
}

void VTableView::DeletePanes() {
    delete body;
    delete rowHeader;
    delete colHeader;
    // The null pointers matter to the methods that test for a pane before using it.
    body = rowHeader = colHeader = nullptr;
}

void VTableView::SetModel(VTableModel* m, int rowHeaderW, int colHeaderH) {
    // Passing the current model again keeps it alive while the panes are rebuilt. The default
    // model stands in meanwhile, so the field does not keep a deleted pointer.
    if (model != &defaultModel && model != m) delete model;
    model = &defaultModel;
    DeletePanes();
    Init(m, rowHeaderW, colHeaderH);
}

void VTableView::SetHeaderCurrentState(int flag) {
    flags = flag ? flags | kHeadersShowCurrent : flags & ~kHeadersShowCurrent;
}

// Without a callback the answer is 1, as in MayLeaveCell, where it permits the move.
int VTableView::CellChanged(int row, int col) {
    return cellChangedCallback ? cellChangedCallback(this, row, col) : 1;
}

int VTableView::MayLeaveCell(int row, int col) {
    return mayLeaveCallback ? mayLeaveCallback(this, row, col) : 1;
}

// Returns 0 for a cell outside the table or when the callback refuses to leave the old one.
// Choosing the current cell again succeeds without a callback or repaint.
int VTableView::SetCurrentCell(int row, int col) {
    if (row < 0 || row >= model->Rows() || col < 0 || col >= model->Cols()) return 0;
    if (row == currentRow && col == currentCol) return 1;
    if (currentRow >= 0 && currentCol >= 0 && !MayLeaveCell(currentRow, currentCol)) return 0;
    const int oldRow = currentRow, oldCol = currentCol;
    const int rowChanged = row != oldRow, colChanged = col != oldCol;
    // Stored before any repaint, since the panes read the current cell from here while painting.
    currentRow = row;
    currentCol = col;
    // Must come before the scroll: ScrollBy paints pending areas first, so the old highlight is
    // gone before its pixels are moved. The new cell is marked afterwards, at the new offsets.
    HighlightCell(oldRow, oldCol, rowChanged, colChanged);
    EnsureVisible(row, col);
    HighlightCell(row, col, rowChanged, colChanged);
    CellChanged(row, col);
    return 1;
}

int VTableView::ActivateCell(int row, int col) {
    if (row < 0 || row >= model->Rows() || col < 0 || col >= model->Cols()) return 0;
    return cellActivatedCallback ? cellActivatedCallback(this, row, col) : 1;
}

void VTableView::HighlightCell(int row, int col, int rowChanged, int colChanged) {
    // The first cell ever chosen has no predecessor, and -1 ends up here.
    if (row < 0 || col < 0) return;
    if (body) body->HighlightCell(row, col);
    if (flags & kHeadersShowCurrent) {
        // A move along a column leaves the column header as it was, so only the header whose index
        // changed is repainted.
        if (colChanged && colHeader) colHeader->HighlightCell(row, col);
        if (rowChanged && rowHeader) rowHeader->HighlightCell(row, col);
    }
}

void VTableView::RedrawCell(int row, int col) {
    if (body) body->RedrawCell(row, col);
}

// The panes are invalidated one by one as well as the view itself.
void VTableView::RedrawAll() {
    invalidate();
    for (VTableSubView* pane : {body, rowHeader, colHeader})
        if (pane) pane->invalidate();
}

// Steps a running sum from the last column asked for, which makes calls for neighbouring columns
// cheap. With widths of 30 and column 4 cached at 120, asking for column 6 adds two widths and
// gives 180. Stepping back subtracts the current widths, so the sum is right only while widths
// stay unchanged; ResetLayout restarts it.
int VTableView::ColLeft(int col) {
    if (col <= 0) return 0;
    while (cachedCol < col) cachedColLeft += model->ColWidth(cachedCol++);
    while (cachedCol > col) cachedColLeft -= model->ColWidth(--cachedCol);
    return cachedColLeft;
}

int VTableView::RowTop(int row) {
    if (row <= 0) return 0;
    while (cachedRow < row) cachedRowTop += model->RowHeight(cachedRow++);
    while (cachedRow > row) cachedRowTop -= model->RowHeight(--cachedRow);
    return cachedRowTop;
}

int VTableView::BodyWidth() const {
    return body ? body->GetWidth() : 0;
}

int VTableView::BodyHeight() const {
    return body ? body->GetHeight() : 0;
}

// Counts the whole rows that fit from firstRow on; a row cut off at the bottom does not count.
// With rows 20 high and 110 pixels of room the result is 5. The count is kept until a scroll, a
// layout or ResetLayout sets it back to -1.
int VTableView::VisibleRows() {
    if (visibleRowsCache < 0) {
        const int rows = model->Rows(), room = BodyHeight();
        int n = 0;
        for (int used = 0, r = firstRow; r < rows; ++r, ++n) {
            used += model->RowHeight(r);
            if (used > room) break;
        }
        visibleRowsCache = n;
    }
    return visibleRowsCache;
}

int VTableView::VisibleCols() {
    if (visibleColsCache < 0) {
        const int cols = model->Cols(), room = BodyWidth();
        int n = 0;
        for (int used = 0, c = firstCol; c < cols; ++c, ++n) {
            used += model->ColWidth(c);
            if (used > room) break;
        }
        visibleColsCache = n;
    }
    return visibleColsCache;
}

// Moves by whole rows and columns. Only the start of the table is checked here: from row 3 a move
// of -5 becomes -3. The far end is up to the caller.
void VTableView::ScrollBy(int rows, int cols) {
    if (!body) return;
    if (firstRow + rows < 0) rows = -firstRow;
    if (firstCol + cols < 0) cols = -firstCol;
    // Pending paints go first, so that the pixels moved are up to date.
    for (VTableSubView* pane : {body, rowHeader, colHeader})
        if (pane) pane->updateNow();
    firstRow += rows;
    firstCol += cols;
    const int newY = RowTop(firstRow), newX = ColLeft(firstCol);
    const int dy = newY - yOffset, dx = newX - xOffset;
    yOffset = newY;
    xOffset = newX;
    scrolling = 1;
    // When the move is larger than the body no pixels can be reused, so everything is painted
    // anew.
    if (std::abs(dx) > BodyWidth() || std::abs(dy) > BodyHeight()) {
        body->invalidate();
        if (dx != 0 && colHeader) colHeader->invalidate();
        if (dy != 0 && rowHeader) rowHeader->invalidate();
    } else if (dx != 0 || dy != 0) {
        // The contents move against the scroll direction. Each header follows along its own axis
        // only.
        body->scrollPixels(-dx, -dy);
        if (dx != 0 && colHeader) colHeader->scrollPixels(-dx, 0);
        if (dy != 0 && rowHeader) rowHeader->scrollPixels(0, -dy);
    }
    scrolling = 0;
    // The counts start at the first row and column, so they must be dropped before the bars are
    // refitted.
    visibleRowsCache = visibleColsCache = -1;
    UpdateScrollBars();
}

// A cell before the first row or column becomes the first one. A cell beyond the visible ones
// becomes the last that fits whole: with rows 20 high, 110 pixels of room and firstRow 0, row 9
// gathers rows 5 to 9 and dr is 5. Returns 1 if it scrolled.
int VTableView::EnsureVisible(int row, int col) {
    int dr = 0, dc = 0;
    if (row >= 0 && row < model->Rows()) {
        if (row < firstRow) {
            dr = row - firstRow;
        } else if (row > firstRow + VisibleRows() - 1) {
            int first = row, used = model->RowHeight(row);
            while (first > 0 && used + model->RowHeight(first - 1) <= BodyHeight())
                used += model->RowHeight(--first);
            dr = first - firstRow;
        }
    }
    if (col >= 0 && col < model->Cols()) {
        if (col < firstCol) {
            dc = col - firstCol;
        } else if (col > firstCol + VisibleCols() - 1) {
            int first = col, used = model->ColWidth(col);
            while (first > 0 && used + model->ColWidth(first - 1) <= BodyWidth())
                used += model->ColWidth(--first);
            dc = first - firstCol;
        }
    }
    if (dr == 0 && dc == 0) return 0;
    ScrollBy(dr, dc);
    return 1;
}

void VTableView::UpdateScrollBars() {
    if (!hasNativeWindow() || !body) return;
    // Showing a bar can resize the view and lead back here. The counter tells resized to leave the
    // bars alone, and holds a nested call to one pass without a layout.
    ++scrollBarUpdates;
    // Showing or hiding a bar changes the room for the panes; a second
    // pass fits the bars to the new room.
    for (int pass = 0; pass < 2; ++pass) {
        bool changed = false;
        for (bool vertical : {true, false}) {
            const int n = vertical ? model->Rows() : model->Cols();
            const int v = vertical ? VisibleRows() : VisibleCols();
            int& maximum = vertical ? verticalMax : horizontalMax;
            if (n != v) {
                // Positions are row or column indexes. With 100 rows and 20 visible the range is 0
                // to 80 and a page is 20.
                maximum = std::max(0, n - v);
                setScrollRange(vertical, 0, maximum);
                setScrollSteps(vertical, 1, std::max(1, v));
                setScrollPos(vertical, vertical ? firstRow : firstCol);
                if (!isScrollBarShown(vertical)) {
                    showScrollBar(vertical, true);
                    changed = true;
                }
            } else {
                // In a table that has rows, all of them are counted as visible only when the first
                // row is 0, so the offset is 0 too.
                maximum = 0;
                if (isScrollBarShown(vertical)) {
                    showScrollBar(vertical, false);
                    changed = true;
                }
                (vertical ? yOffset : xOffset) = 0;
            }
        }
        if (!changed || scrollBarUpdates > 1) break;
        LayoutPanes();
    }
    --scrollBarUpdates;
}

void VTableView::ResetLayout() {
    // The cached sums were built from the old sizes and must go before RowTop and ColLeft are
    // asked again.
    cachedRow = cachedRowTop = cachedCol = cachedColLeft = 0;
    visibleRowsCache = visibleColsCache = -1;
    // Sizes changed: the offsets follow the first row and column.
    yOffset = RowTop(firstRow);
    xOffset = ColLeft(firstCol);
    UpdateScrollBars();
}

// In the view's own coordinates, headers included, while HighlightBand uses those of the body. A
// cell outside the table gives a default rectangle.
VRect VTableView::CellRect(int row, int col) {
    if (row < 0 || row >= model->Rows() || col < 0 || col >= model->Cols()) return VRect();
    return VRect::fromSize(ColLeft(col) + rowHeaderWidth - xOffset - 1,
                           RowTop(row) + colHeaderHeight - yOffset - 1, model->ColWidth(col) + 1,
                           model->RowHeight(row) + 1);
}

// Does not check row or col; callers test for a current cell first.
VRect VTableView::HighlightBand(int row, int col, int extent) {
    switch (extent) {
        case kRowBand:
            // Anchored to the table, so that it moves with scrolled pixels.
            return VRect::fromSize(-xOffset, RowTop(row) - yOffset, model->TotalWidth(),
                                   model->RowHeight(row));
        case kColumnBand:
            return VRect::fromSize(ColLeft(col) - xOffset, -yOffset, model->ColWidth(col),
                                   model->TotalHeight());
        default:
            return VRect::fromSize(ColLeft(col) - xOffset, RowTop(row) - yOffset,
                                   model->ColWidth(col), model->RowHeight(row));
    }
}

void VTableView::DrawBand(VPort& bodyPort, const VRect& band, int style) {
    if (style == kNoHighlight) return;
    // Black under this operation inverts the pixels, so drawing the same band twice over the same
    // pixels would cancel it.
    bodyPort.setRop(VPort::notXorPen);
    if (style == kInvertedFill)
        bodyPort.fillRect(band, VColor(0, 0, 0));
    else
        bodyPort.frameRect(band, VPen(VColor(0, 0, 0), 2));
    bodyPort.setRop(VPort::copy);
}

// Called from the body's paint after the cells, with the body's port.
void VTableView::DrawHighlights(VPort& bodyPort) {
    if (currentRow < 0 || currentCol < 0) return;
    DrawBand(bodyPort, HighlightBand(currentRow, currentCol, highlightExtent), highlightStyle);
}

int VTableView::VerticalScrolled(int position) {
    const int hi = verticalMax;
    // The maximum is kept at 0 or above, as clamp needs. The line, page and thumb handlers rely on
    // this and may pass positions beyond either end.
    position = std::clamp(position, 0, hi);
    ScrollBy(position - firstRow, 0);
    return 1;
}

int VTableView::HorizontalScrolled(int position) {
    const int hi = horizontalMax;
    position = std::clamp(position, 0, hi);
    ScrollBy(0, position - firstCol);
    return 1;
}

int VTableView::lineUp() {
    return VerticalScrolled(firstRow - 1);
}
int VTableView::lineDown() {
    return VerticalScrolled(firstRow + 1);
}
int VTableView::pageUp() {
    // A page is at least one row, so that a row taller than the body can still be passed.
    return VerticalScrolled(firstRow - std::max(1, VisibleRows()));
}
int VTableView::pageDown() {
    return VerticalScrolled(firstRow + std::max(1, VisibleRows()));
}
// Treated like the final position, so the table follows the thumb while it is dragged.
int VTableView::thumbTracking(int pos) {
    return VerticalScrolled(pos);
}
int VTableView::thumbPosition(int pos) {
    return VerticalScrolled(pos);
}
int VTableView::lineLeft() {
    return HorizontalScrolled(firstCol - 1);
}
int VTableView::lineRight() {
    return HorizontalScrolled(firstCol + 1);
}
int VTableView::pageLeft() {
    return HorizontalScrolled(firstCol - std::max(1, VisibleCols()));
}
int VTableView::pageRight() {
    return HorizontalScrolled(firstCol + std::max(1, VisibleCols()));
}
int VTableView::thumbTrackingH(int pos) {
    return HorizontalScrolled(pos);
}
int VTableView::thumbPositionH(int pos) {
    return HorizontalScrolled(pos);
}

// Keys typed in a pane arrive here too. SetCurrentCell refuses a target outside the table, so at
// an edge the current cell stays put.
int VTableView::key(int keyCode, char /*character*/) {
    // Only the plain keys move; with a modifier nothing happens.
    if (keyCode & ~kKeyVkMask) return 1;
    switch (keyCode & kKeyVkMask) {
        case kVkPrior:
            SetCurrentCell(currentRow - VisibleRows(), currentCol);
            break;
        case kVkNext:
            SetCurrentCell(currentRow + VisibleRows(), currentCol);
            break;
        case kVkLeft:
            SetCurrentCell(currentRow, currentCol - 1);
            break;
        case kVkRight:
            SetCurrentCell(currentRow, currentCol + 1);
            break;
        case kVkUp:
            SetCurrentCell(currentRow - 1, currentCol);
            break;
        case kVkDown:
            SetCurrentCell(currentRow + 1, currentCol);
            break;
        default:
            break;
    }
    return 1;
}

int VTableView::paint() {
    VPort p(this);
    if (!p.open()) return 1;
    // The corner exists only where both headers meet; no pane covers it.
    if (rowHeader && colHeader && rowHeaderWidth > 0 && colHeaderHeight > 0) {
        const VRect corner(0, 0, rowHeaderWidth, colHeaderHeight);
        p.fillRect(corner, VColor::standard(7));
        p.bevel(corner, VColor::standard(16), VColor::standard(8));
    }
    // The square between the two scroll bars.
    int cw = 0, ch = 0, x = 0, y = 0, w = 0, h = 0;
    getClientSize(cw, ch);
    getRel(x, y, w, h);
    if (cw < w) p.fillRect(VRect(cw, 0, w, h), VColor::standard(7));
    if (ch < h) p.fillRect(VRect(0, ch, w, h), VColor::standard(7));
    p.close();
    return 1;
}

void VTableView::LayoutPanes() {
    int w = 0, h = 0;
    getClientSize(w, h);
    // A different body size changes how many rows and columns fit.
    visibleRowsCache = visibleColsCache = -1;
    // Sizes are held at 0 or above for a view smaller than its headers.
    if (rowHeader)
        rowHeader->moveResize(0, colHeaderHeight, rowHeaderWidth, std::max(0, h - colHeaderHeight));
    if (colHeader)
        colHeader->moveResize(rowHeaderWidth, 0, std::max(0, w - rowHeaderWidth), colHeaderHeight);
    if (body)
        body->moveResize(rowHeaderWidth, colHeaderHeight, std::max(0, w - rowHeaderWidth),
                         std::max(0, h - colHeaderHeight));
    invalidate();
}

int VTableView::resized(int /*w*/, int /*h*/) {
    if (!body) return 0;
    // Read before the layout, to learn how much room was gained.
    const int oldW = BodyWidth(), oldH = BodyHeight();
    LayoutPanes();
    const int dx = BodyWidth() - oldW, dy = BodyHeight() - oldH;
    // Room gained brings back scrolled-away columns and rows while the
    // rest already fit.
    int backCols = 0, backRows = 0;
    if (dx > 0 && firstCol > 0 && VisibleCols() >= model->Cols() - firstCol) {
        const int target = std::max(0, ColLeft(firstCol) - dx);
        int c = firstCol;
        while (c > 0 && ColLeft(c - 1) >= target) --c;
        backCols = c - firstCol;
    }
    // With 10 rows of 20, firstRow 6 and a body growing from 80 to 120, the target is 120 - 40 =
    // 80. That is the top of row 4, so backRows is -2.
    if (dy > 0 && firstRow > 0 && VisibleRows() >= model->Rows() - firstRow) {
        const int target = std::max(0, RowTop(firstRow) - dy);
        int r = firstRow;
        while (r > 0 && RowTop(r - 1) >= target) --r;
        backRows = r - firstRow;
    }
    if (backCols != 0 || backRows != 0) ScrollBy(backRows, backCols);
    // Skipped when the resize came from UpdateScrollBars itself, which is still fitting the bars.
    if (scrollBarUpdates == 0) UpdateScrollBars();
    return 1;
}
