#pragma once

#include <functional>
#include <memory>

#include "platform/views/gui/v_view.h"
#include "platform/views/v_ord_collect.h"

class HighlightButton;
class VScrollBar;

// A grid of selectable tiles that fills its area, scrolls vertically by
// whole rows when they do not fit, keeps a single selection (or a multiple
// one with Shift-click) and reports every click to a client. It owns the
// tiles it holds.
class ThumbGroup : public VView {
    VANTREL_CLASS(ThumbGroup)

  public:
    static constexpr int kScrollBarWidth = 16;

    ThumbGroup();
    // The frame must be given as corner and dimensions.
    ThumbGroup(const VFrame& frame, VWindow* parent);
    ~ThumbGroup() override;

    // Replaces all tiles by those of the collection (children of the group
    // already), which is emptied: the group owns them now.
    void SetThumbnails(VOrdCollect* tiles);
    void AddThumbnail(HighlightButton* tile);
    // Takes the tile out without deleting it.
    void RemoveThumbnail(HighlightButton* tile);
    void DeleteAllThumbnails();
    VOrdCollect* GetThumbnails() const { return thumbNails.get(); }
    // A new collection of the selected tiles in display order; the caller
    // deletes the collection, not the tiles.
    VOrdCollect* GetSelected() const;
    HighlightButton* GetFirstSelected() const;
    void SelectAt(int index);
    // Scrolls the strip so that the tile's row shows.
    void ScrollIntoView(HighlightButton* tile);
    int mouseWheel(int notches) override;
    void SetMultiSelect(int flag) { multiSelect = flag; }

    template <class C>
    void SetClickCallback(C* client, void (C::*op)(HighlightButton*)) {
        onClick_ = client && op ? std::function<void(HighlightButton*)>(
                                      [client, op](HighlightButton* b) { (client->*op)(b); })
                                : nullptr;
    }
    void SetClickCallback(std::function<void(HighlightButton*)> f) { onClick_ = std::move(f); }

    // The click handling of a tile.
    void ThumbClicked(HighlightButton* tile);

    int resized(int w, int h) override;

    // The grid, for owners and tests.
    int Columns() const { return columns; }
    int Rows() const { return rows; }
    int ColumnPitch() const { return columnPitch; }
    int RowPitch() const { return rowPitch; }
    int HorizontalGap() const { return horizontalGap; }
    int VerticalGap() const { return verticalGap; }
    int FirstVisibleRow() const { return firstVisibleRow; }
    VScrollBar* ScrollBar() const { return scrollBar.get(); }
    // Scrolls so that row r is the first one shown (the scroll bar's
    // handling).
    void ScrollToRow(int r);

  private:
    void Layout(int w, int h);
    void CreateScrollBar();
    void ScrollBarMoved();

    int multiSelect = 0;
    std::function<void(HighlightButton*)> onClick_;
    int columnPitch = 0;
    int rowPitch = 0;
    int horizontalGap = 0;
    int verticalGap = 0;
    int columns = 0;
    int rows = 0;
    int firstVisibleRow = 0;
    std::unique_ptr<VOrdCollect> thumbNails;
    std::unique_ptr<VScrollBar> scrollBar;
};

VANTREL_CLASS_RECORD(ThumbGroup);
