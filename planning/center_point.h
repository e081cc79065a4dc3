#pragma once

#include <memory>

#include "numerics/point_2d_double.h"
#include "numerics/point_3d_double.h"
#include "marking/selectable_object.h"
#include "platform/views/v_point_array.h"

class RenderDevice;

// The target marker of the selected camera station: a cross at the target
// with a line to the station, drawn over a layout view.
class CenterPoint : public SelectableObject {
    VANTREL_CLASS(CenterPoint)
  public:
    CenterPoint();
    CenterPoint(const Point3DDouble& target, const Point3DDouble& end);

    bool IsSelected() const override { return selected != 0; }
    void SetSelected(int flag) { selected = flag; }
    Point3DDouble GetTargetPoint() const { return targetPoint; }
    void SetTargetPoint(const Point3DDouble& point) { targetPoint = point; }
    Point3DDouble GetEndPoint() const { return endPoint; }
    void SetEndPoint(const Point3DDouble& point) { endPoint = point; }

    // A cross with arms of 4 pixels at (x, y) and a line from its centre to
    // (ex, ey).
    void BuildSymbol(int x, int y, int ex, int ey);
    // Target and end in screen units from the window centre.
    void PlaceSymbol(int width, int height, double targetX, double targetY, double endX,
                     double endY);
    void Draw(RenderDevice& window, double targetX, double targetY, double endX, double endY);

  private:
    Point2DDouble screenPosition{0, 0};
    int selected = 0;
    Point3DDouble endPoint{0, 0, 0};
    std::unique_ptr<VPointArray> symbol;
    Point3DDouble targetPoint{0, 0, 0};
};

VANTREL_CLASS_RECORD(CenterPoint);
