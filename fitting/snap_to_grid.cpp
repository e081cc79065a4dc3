#include "fitting/snap_to_grid.h"

#include "numerics/point_3d_double.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/v_ord_collect.h"

#include <cmath>

VANTREL_DEFINE_CLASS(SnapToGrid, Transform)

// Rounds in double precision: std::round takes halves away from zero and
// cannot overflow, and a quotient too large to have a fraction stays as it
// is.
double SnapToGrid::Round(double v, double grid) {
    const double q = v / grid;
    if (!std::isfinite(q)) return v;
    return std::round(q) * grid;
}

int SnapToGrid::Compute() {
    if (!(gridSize > 0.0) || !std::isfinite(gridSize)) return 0;
    if (!points) return 1;
    try {
        for (VObject* member : *points) {
            if (!member || !member->isA(Point3DDoubleCls)) continue;
            auto* p = static_cast<Point3DDouble*>(member);
            for (int i = 1; i <= 3; ++i) (*p)(i) = Round((*p)(i), gridSize);
        }
    } catch (CException&) {
        return 0;
    }
    return 1;
}
