#pragma once

#include <vector>

#include "marking/display_point.h"
#include "marking/selectable_object.h"
#include "platform/views/gui/v_rect.h"
#include "platform/views/v_color.h"

class Feature;
class VPort;

// What the display list keeps for one feature: drawn from the point items
// of its points, which belong to the list.
class DisplayFeature : public SelectableObject {
    VANTREL_CLASS(DisplayFeature)

  public:
    DisplayFeature() = default;
    explicit DisplayFeature(Feature* feature);

    bool IsSelected() const override { return (flags & kItemSelected) != 0; }
    virtual VColor GetColour() const;
    // Both corners of the bounds inside the rectangle.
    virtual bool IsInRect(const VRect& rect);
    virtual Feature* HitTest(const Point2DDouble& position);
    virtual void GetBounds(VRect& out) { out = VRect(); }
    virtual void DrawSelf(VPort& port) { dirty = 0; }
    // Same class, same feature.
    bool isEqual(const VObject* other) const override;

    void AddPointItem(DisplayPoint* item) { pointItems.push_back(item); }
    Feature* GetFeature() const { return feature; }
    bool IsFeature(const Feature* f) const { return f == feature; }
    bool UsesPointItem(const DisplayPoint* item) const;
    void SetFlag(int bits) {
        flags |= bits;
        dirty = 1;
    }
    void ClearFlag(int bits) {
        if (flags & bits) dirty = 1;
        flags &= ~bits;
    }
    bool HasFlag(int bits) const { return (flags & bits) != 0; }
    void ToggleSelected() {
        flags ^= kItemSelected;
        dirty = 1;
    }
    void SetShown(int s) { shown = s; }
    int IsDirty() const { return dirty; }
    void DrawIfDirty(VPort& port) {
        if (dirty) DrawSelf(port);
    }
    const std::vector<DisplayPoint*>& GetPointItems() const { return pointItems; }

    // The 8-pixel band test along a segment (single precision).
    static bool SegmentHit(const Point2DDouble& a, const Point2DDouble& b, const Point2DDouble& p);
    // Bounds of positions, 6 pixels wider on each side, truncated.
    static VRect BoundsOf(const std::vector<Point2DDouble>& points);

  protected:
    bool InBounds(const Point2DDouble& p);

    int dirty = 1;
    int shown = 1;
    VColor selectionColour;
    VColor normalColour;
    int flags = kItemMade;
    Feature* feature = nullptr;
    std::vector<DisplayPoint*> pointItems;
};

VANTREL_CLASS_RECORD(DisplayFeature);
