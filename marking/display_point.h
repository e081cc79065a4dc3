#pragma once

#include <cstdint>
#include <memory>

#include "marking/display_bitmaps.h"
#include "marking/selectable_object.h"
#include "numerics/point_2d_double.h"
#include "platform/views/gui/v_rect.h"
#include "platform/views/v_color.h"

class ImageView;
class PhotoPoint;
class VBrush;
class VPen;
class VPort;

// Photo units to view pixels, in place.
using PointConverter = void (*)(ImageView* view, Point2DDouble& point);

// Display item flags.
enum DisplayItemFlag {
    kItemMade = 1,
    kItemSelected = 2,
    kItemScale = 4,
    kItemReference = 8,
};

// What the display list keeps for one point-like thing on a photograph: its
// view position, its symbol, hit test, bounds, flags and rubber line.
class DisplayPoint : public SelectableObject {
    VANTREL_CLASS(DisplayPoint)

  public:
    DisplayPoint() = default;
    explicit DisplayPoint(PhotoPoint* object);

    // Integer part toward zero, plus one when the fraction exceeds a half.
    static int Round(double value);
    static void Join(VRect& into, const VRect& rect);

    bool IsSelected() const override { return (flags & kItemSelected) != 0; }
    virtual void SetResidual(int show, int factor) {}
    virtual void UpdateFromObject();
    virtual void SetShowTag(int show) {}
    virtual void SetShowId(int show) {}
    virtual void SetViewPosition(const Point2DDouble& position);
    virtual PhotoPoint* HitTest(const Point2DDouble& position);
    virtual void GetBounds(VRect& out, VPort* port);
    virtual VColor GetColour() const;
    virtual void DrawWith(VPort& port, const VPen& pen, const VPen& outline, const VBrush& brush) {}
    virtual void DrawSelf(VPort& port) {}

    PhotoPoint* GetObject() const { return object; }
    bool IsOfObject(const VObject* o) const { return o == (const VObject*)object; }
    void SetConverter(PointConverter c, ImageView* view) {
        converter = c;
        converterView = view;
    }
    void SetShown(int s) { shown = s != 0; }
    int GetShown() const { return shown; }
    void SetFlag(int bits) {
        flags = std::uint8_t(flags | bits);
        dirty = true;
    }
    void ClearFlag(int bits) {
        if (flags & bits) dirty = true;
        flags = std::uint8_t(flags & ~bits);
    }
    bool HasFlag(int bits) const { return (flags & bits) != 0; }
    void ToggleSelected() {
        flags = std::uint8_t(flags ^ kItemSelected);
        dirty = true;
    }
    int IsDirty() const { return dirty; }
    void DrawIfDirty(VPort& port) {
        if (dirty) DrawSelf(port);
    }
    bool IsInRect(const VRect& rect) const;
    Point2DDouble GetViewPosition() const { return {viewPos.x, viewPos.y}; }

    // Rubber line from the point to the mouse, drawn in XOR.
    void StartRubber();
    void MoveRubber(const Point2DDouble& position, VPort& port);
    void XorRubber(VPort& port);
    void EndRubber(VPort& port);
    int IsRubberShown() const { return rubberEnd != nullptr; }

    void DrawSymbol(VPort& port, const VColor& colour, DisplayBitmaps::Shape shape, int dx, int dy);

  protected:
    // A view position: two plain doubles.
    struct ViewPoint {
        double x = 0, y = 0;
        ViewPoint& operator=(const Point2DDouble& p) {
            x = p.x();
            y = p.y();
            return *this;
        }
    };

    // A display list holds an item for every mark of its photograph, so the
    // fields are laid out without holes and the small ones are a byte each.
    PhotoPoint* object = nullptr;
    PointConverter converter = nullptr;
    ImageView* converterView = nullptr;
    ViewPoint viewPos;
    // Where the rubber line ends while one is shown.
    std::unique_ptr<ViewPoint> rubberEnd;
    int pixelX = 0;
    int pixelY = 0;
    VColor normalColour;
    VColor selectionColour;
    bool shown = true;
    bool dirty = true;
    std::uint8_t flags = kItemMade;
};

VANTREL_CLASS_RECORD(DisplayPoint);
