#include "planning/visible_restriction.h"

#include <cmath>

#include "model/restriction_plane.h"
#include "numerics/point_3d_double.h"
#include "planning/render_device.h"
#include "planning/render_view_point.h"

VANTREL_DEFINE_UNSTORED_CLASS(VisibleRestriction, VObject)

bool VisibleRestriction::EdgeOn(const RenderViewPoint& viewPoint, double p[2],
                                bool& horizontal) const {
    const Point3DDouble normal = plane->GetNormal();
    const Point3DDouble v = viewPoint.GetDirection();
    // The normal in kernel axes against the view direction: only a plane
    // seen edge-on, by whole units, is drawn.
    const double dot = normal.x() * v.x() + normal.z() * v.y() + normal.y() * v.z();
    if (static_cast<int>(dot) != 0) return false;
    const Point3DDouble point = plane->GetPoint();
    double q[2];
    viewPoint.ModelToScreen(point, 1, p[0], p[1]);
    viewPoint.ModelToScreen(point, 0, q[0], q[1]);
    if (std::fabs(q[1]) != std::fabs(q[0])) {
        // The line runs across the larger of the point's two offsets from
        // the model origin.
        horizontal = std::fabs(q[1]) > std::fabs(q[0]);
        return true;
    }
    // A point at the origin (a plane of an empty layout) tells nothing:
    // the normal's own direction on the screen does, the line crossing it.
    Point3DDouble unit(1, 1, 1);
    viewPoint.ScaleToKernel(unit);
    const double reach = unit.x() > 0 ? 65536.0 / unit.x() : 65536.0;
    const Point3DDouble ahead(point.x() + normal.x() * reach, point.y() + normal.y() * reach,
                              point.z() + normal.z() * reach);
    double a[2];
    viewPoint.ModelToScreen(ahead, 0, a[0], a[1]);
    horizontal = std::fabs(a[1] - q[1]) >= std::fabs(a[0] - q[0]);
    return true;
}

void VisibleRestriction::Draw(const RenderViewPoint& viewPoint, RenderDevice& window) const {
    double p[2];
    bool horizontal = true;
    if (!EdgeOn(viewPoint, p, horizontal)) return;
    int w = 0, h = 0;
    window.GetSize(w, h);
    if (horizontal) {
        const int y0 = static_cast<int>(p[1]) + h / 2;
        DrawLine(0, y0, w, y0, window);
    } else {
        const int x0 = static_cast<int>(p[0]) + w / 2;
        DrawLine(x0, 0, x0, h, window);
    }
}

int VisibleRestriction::HitTest(int x, int y, const RenderViewPoint& viewPoint, int width,
                                int height) const {
    double p[2];
    bool horizontal = true;
    if (!EdgeOn(viewPoint, p, horizontal)) return 0;
    // Whole halves of the window, rounded toward zero.
    const int halfW = width / 2;
    const int halfH = height / 2;
    if (horizontal) {
        const int y0 = static_cast<int>(halfH + p[1]);
        return y0 - 10 < y && y < y0 + 10 ? 1 : 0;
    }
    const int x0 = static_cast<int>(halfW + p[0]);
    return x0 - 10 < x && x < x0 + 10 ? 1 : 0;
}

void VisibleRestriction::DrawLine(int x1, int y1, int x2, int y2, RenderDevice& window) const {
    window.Polyline({{x1, y1}, {x2, y2}}, {0, 0, 0}, 3);
    if (selected != nullptr && *selected == 1)
        window.Polyline({{x2, y2}, {x1, y1}}, {255, 255, 255}, 1);
}
