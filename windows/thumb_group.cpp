/*
 * Arranges tiles in a grid of equal cells, tracks which are selected and scrolls them by whole
 * rows. Replacing, adding, removing or deleting tiles ends in Layout, which derives the grid from
 * the largest tile, rebuilds the scroll bar and starts again at row 0. The wheel, the bar and
 * ScrollIntoView meet in ScrollToRow, which moves the tiles by the row pitch Layout left. Clicks
 * arrive in ThumbClicked. SetThumbnails must come before AddThumbnail or RemoveThumbnail, since it
 * creates the collection they assert on.
 */
#include "windows/thumb_group.h"

#include <algorithm>

#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_scroll_bar.h"
#include "services/assertion.h"
#include "windows/highlight_button.h"

VANTREL_DEFINE_CLASS(ThumbGroup, VView)

namespace {
HighlightButton* tileAt(const VOrdCollect* tiles, int i) {
    return static_cast<HighlightButton*>(tiles->idAt(i));
}
}  // namespace

ThumbGroup::ThumbGroup() = default;

ThumbGroup::ThumbGroup(const VFrame& frame, VWindow* parent) : VView(frame, parent) {
    if (frame.isDefault() || frame.isProportional())
        AssertionFailure("opts == CornerDim", __FILE__, __LINE__);
    int x, y, w, h;
    getRel(x, y, w, h);
    Layout(w, h);
}

ThumbGroup::~ThumbGroup() {
    scrollBar.reset();
    if (thumbNails) {
        for (int i = thumbNails->count() - 1; i >= 0; --i) delete tileAt(thumbNails.get(), i);
        thumbNails.reset();
    }
}

void ThumbGroup::SetThumbnails(VOrdCollect* tiles) {
    // The old tiles die before the new ones are read, so the argument must not be the group's own
    // collection.
    if (thumbNails)
        for (int i = thumbNails->count() - 1; i >= 0; --i) delete tileAt(thumbNails.get(), i);
    thumbNails = std::make_unique<VOrdCollect>();
    if (tiles) {
        for (int i = 0; i < tiles->count(); ++i) {
            HighlightButton* tile = tileAt(tiles, i);
            // Nulls are dropped here because Layout uses its tiles unchecked.
            if (!tile) continue;
            tile->SetClickCallback(this, &ThumbGroup::ThumbClicked);
            thumbNails->add(tile);
            tile->show();
        }
        tiles->removeAll();
    }
    // Layout keeps the old grid when no tile has a size, so an empty group gets its 1 x 1 here;
    // columns must also be nonzero for the divisions.
    columns = rows = 1;
    int x, y, w, h;
    getRel(x, y, w, h);
    Layout(w, h);
}

void ThumbGroup::AddThumbnail(HighlightButton* tile) {
    VANTREL_ASSERT(thumbNails);
    if (tile->getParent() != this) tile->setParent(this);
    tile->SetClickCallback(this, &ThumbGroup::ThumbClicked);
    thumbNails->add(tile);
    int x, y, w, h;
    getRel(x, y, w, h);
    Layout(w, h);
    tile->show();
    tile->invalidate();
}

void ThumbGroup::RemoveThumbnail(HighlightButton* tile) {
    VANTREL_ASSERT(thumbNails);
    thumbNails->removeSame(tile);
    // The tile remains a child window of this group until it gets another parent, as AddThumbnail
    // gives it.
    tile->SetClickCallback(nullptr);
    int x, y, w, h;
    getRel(x, y, w, h);
    Layout(w, h);
}

void ThumbGroup::DeleteAllThumbnails() {
    if (thumbNails) {
        // Back to front, so a removal does not shift the tiles still to come.
        for (int i = thumbNails->count() - 1; i >= 0; --i) {
            HighlightButton* tile = tileAt(thumbNails.get(), i);
            thumbNails->removeSame(tile);
            delete tile;
        }
    }
    int x, y, w, h;
    getRel(x, y, w, h);
    Layout(w, h);
    invalidate();
}

VOrdCollect* ThumbGroup::GetSelected() const {
    auto* out = new VOrdCollect();
    if (thumbNails)
        for (int i = 0; i < thumbNails->count(); ++i)
            if (HighlightButton* t = tileAt(thumbNails.get(), i); t && t->IsSelected()) out->add(t);
    return out;
}

HighlightButton* ThumbGroup::GetFirstSelected() const {
    if (thumbNails)
        for (int i = 0; i < thumbNails->count(); ++i)
            if (HighlightButton* t = tileAt(thumbNails.get(), i); t && t->IsSelected()) return t;
    return nullptr;
}

void ThumbGroup::SelectAt(int index) {
    if (!thumbNails) return;
    if (HighlightButton* t = tileAt(thumbNails.get(), index)) t->Select();
}

void ThumbGroup::ThumbClicked(HighlightButton* tile) {
    if (!tile) return;
    // Shift toggles a tile, and so does Ctrl, as on the desktop.
    VNotifier* n = VNotifier::instance();
    if (multiSelect && (n->isKeyDown(kVkShift) || n->isKeyDown(kVkControl))) {
        tile->ToggleSelection();
    } else {
        if (thumbNails)
            for (int i = 0; i < thumbNails->count(); ++i)
                if (HighlightButton* t = tileAt(thumbNails.get(), i); t && t->IsSelected())
                    t->Deselect();
        tile->Select();
    }
    ScrollIntoView(tile);
    // Called last, so the client finds the new selection and scroll position in place.
    if (onClick_) onClick_(tile);
}

void ThumbGroup::ScrollIntoView(HighlightButton* tile) {
    if (!scrollBar || !thumbNails || columns <= 0 || rows <= 0) return;
    const int index = thumbNails->indexOfSame(tile);
    if (index < 0) return;
    const int row = index / columns;
    // Scrolls as little as needed: with 4 columns, 3 rows and row 0 on top, tile 12 is in row 3,
    // so the first row becomes 3 - 3 + 1 = 1.
    int first = firstVisibleRow;
    if (row < first) first = row;
    if (row >= first + rows) first = row - rows + 1;
    if (first == firstVisibleRow) return;
    scrollBar->setPosition(first);
    ScrollToRow(first);
}

int ThumbGroup::mouseWheel(int notches) {
    if (!scrollBar) return 0;
    int low = 0, last = 0;
    scrollBar->getRange(low, last);
    // Positive notches go up. The max keeps the bounds of clamp in order, which it requires.
    const int first = std::clamp(firstVisibleRow - notches, 0, std::max(last, 0));
    scrollBar->setPosition(first);
    ScrollToRow(first);
    return 1;
}

int ThumbGroup::resized(int w, int h) {
    Layout(w, h);
    return 1;
}

void ThumbGroup::Layout(int w, int h) {
    if (!thumbNails) return;
    const int n = thumbNails->count();
    int maxW = 0, maxH = 0;
    for (int i = 0; i < n; ++i) {
        int x, y, tw, th;
        tileAt(thumbNails.get(), i)->getRel(x, y, tw, th);
        maxW = std::max(maxW, tw);
        maxH = std::max(maxH, th);
    }
    if (maxW > 0 && maxH > 0) {
        // For 13 tiles of 84 x 64 in 400 x 200: 4 columns and 3 rows hold 12, so the bar is needed
        // and the gap is (400 - 16 - 336) / 5 = 9.
        columns = std::max(1, w / maxW);
        rows = std::max(1, h / maxH);
        horizontalGap = (w - maxW * columns) / (columns + 1);
        if (n > columns * rows) {
            // Room for the scroll bar.
            horizontalGap = (w - kScrollBarWidth - maxW * columns) / (columns + 1);
            // At width 340 four columns of 84 fit, but with the bar the gap is (340 - 16 - 336) /
            // 5 = -2; three columns give 18.
            if (horizontalGap < 0 && columns > 1) {
                --columns;
                horizontalGap = (w - kScrollBarWidth - maxW * columns) / (columns + 1);
            }
        }
        columnPitch = maxW + horizontalGap;
        verticalGap = (h - maxH * rows) / (rows + 1);
        rowPitch = maxH + verticalGap;
    }
    scrollBar.reset();
    firstVisibleRow = 0;
    for (int i = 0; i < n; ++i) {
        HighlightButton* tile = tileAt(thumbNails.get(), i);
        int x, y, tw, th;
        tile->getRel(x, y, tw, th);
        tile->move((i % columns) * columnPitch + horizontalGap,
                   (i / columns) * rowPitch + verticalGap);
        if (i + 1 > columns * rows && !scrollBar) CreateScrollBar();
    }
    if (scrollBar) {
        // Total rows, rounded up, less the rows shown: 13 tiles in 4 columns and 3 rows give 3 - 3
        // + 1 = 1.
        int last = n / columns - rows + (n % columns ? 1 : 0);
        scrollBar->setRange(0, last);
        scrollBar->setLineStep(1);
        scrollBar->setPageStep(1);
    }
}

void ThumbGroup::CreateScrollBar() {
    int x, y, w, h;
    getRel(x, y, w, h);
    scrollBar = std::make_unique<VScrollBar>(VFrame(w - kScrollBarWidth, 0, kScrollBarWidth, h),
                                             this, true);
    firstVisibleRow = 0;
    scrollBar->setPosition(0);
    // Attached after setPosition, so that setting the start position cannot call ScrollBarMoved.
    scrollBar->uponChange(this, &ThumbGroup::ScrollBarMoved);
    scrollBar->show();
}

void ThumbGroup::ScrollBarMoved() {
    if (scrollBar) ScrollToRow(scrollBar->position());
}

void ThumbGroup::ScrollToRow(int r) {
    // Stopping at the row already shown lets callers set the bar's position first, whether or not
    // that calls back into here.
    if (r == firstVisibleRow || !thumbNails || columns <= 0) return;
    firstVisibleRow = r;
    for (int i = 0; i < thumbNails->count(); ++i) {
        HighlightButton* tile = tileAt(thumbNails.get(), i);
        int x, y, tw, th;
        tile->getRel(x, y, tw, th);
        // Rows above r get a negative y: with r = 1, pitch 66 and gap 2, row 0 goes to -64.
        tile->move(x, (i / columns - r) * rowPitch + verticalGap);
    }
    invalidate();
}
