/*
 * Holds the target marker of a station and draws it as a single polyline. Draw asks the window for
 * its size, PlaceSymbol turns centre-based coordinates into window ones, and BuildSymbol fills the
 * seven points that Draw then strokes.
 */
#include "planning/center_point.h"

#include <vector>

#include "planning/render_device.h"

VANTREL_DEFINE_UNSTORED_CLASS(CenterPoint, SelectableObject)

CenterPoint::CenterPoint() : symbol(std::make_unique<VPointArray>(7)) {}

CenterPoint::CenterPoint(const Point3DDouble& target, const Point3DDouble& end)
    : endPoint(end), symbol(std::make_unique<VPointArray>(7)), targetPoint(target) {}

void CenterPoint::BuildSymbol(int x, int y, int ex, int ey) {
    // The path returns to the centre after each bar of the cross, so that one polyline can draw
    // both bars and the line to the end.
    const int points[7][2] = {{x - 4, y}, {x + 4, y}, {x, y},  {x, y + 4},
                              {x, y - 4}, {x, y},     {ex, ey}};
    for (int i = 0; i < 7; ++i) symbol->set(i, points[i][0], points[i][1]);
}

void CenterPoint::PlaceSymbol(int width, int height, double targetX, double targetY, double endX,
                              double endY) {
    // In an 800 x 600 window a target of (10, -20) lands at (410, 280).
    screenPosition = Point2DDouble(targetX + width / 2, targetY + height / 2);
    BuildSymbol(static_cast<int>(screenPosition.x()), static_cast<int>(screenPosition.y()),
                static_cast<int>(endX) + width / 2, static_cast<int>(endY) + height / 2);
}

void CenterPoint::Draw(RenderDevice& window, double targetX, double targetY, double endX,
                       double endY) {
    int width = 0, height = 0;
    window.GetSize(width, height);
    PlaceSymbol(width, height, targetX, targetY, endX, endY);
    std::vector<RenderDevice::Point> points;
    for (int i = 0; i < symbol->count(); ++i) points.push_back({symbol->x(i), symbol->y(i)});
    window.Polyline(points, {0, 0, 0}, 1);
}
