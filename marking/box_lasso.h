#pragma once

#include "platform/views/gui/v_rect.h"
#include "platform/views/v_object.h"

class Point2DDouble;
class VWindow;

// The dotted rectangle that follows the pointer while an area is dragged
// out on a photograph. It inverts the pixels it passes, so drawing it a
// second time removes it without repainting the picture below.
class BoxLasso : public VObject {
    VANTREL_CLASS(BoxLasso)

  public:
    BoxLasso() = default;
    // Corners in view pixels, truncated; drawn at once.
    BoxLasso(VWindow* window, const Point2DDouble& start, const Point2DDouble& end);
    // Does not erase.
    ~BoxLasso() override = default;

    // Erases, moves the free corner and draws again.
    void MoveCorner(const Point2DDouble& point);
    // Draws the outline; a second call erases it.
    void Draw();
    // The rectangle with left and top the smaller coordinates.
    VRect GetRectangle() const;

  private:
    VWindow* window = nullptr;
    VRect rectangle;  // start corner (left, top) and moving corner (right, bottom), unordered
};

VANTREL_CLASS_RECORD(BoxLasso);
