/*
 * Converts between unit directions and elevation and azimuth in radians, and gives derived fits
 * their work arrays, tolerances and input points. No solving happens here. A derived fit must call
 * Allocate before it uses x, xscal or fi.
 */
#include "fitting/regressn.h"

#include "numerics/nlscon.h"
#include "numerics/pnt3ddbl.h"
#include "platform/views/vordcoll.h"
#include "services/prefrncs.h"

#include <algorithm>
#include <cmath>

VANTREL_DEFINE_CLASS(Regression, Transform)

namespace {

constexpr double kPi = 3.141592653589793;

}  // namespace

void Regression::DirectionFromAngles(double el, double az, Point3DDouble& v) {
    v = Point3DDouble(std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el));
}

void Regression::AnglesFromDirection(const Point3DDouble& v, double& el, double& az) {
    // Clamped: a unit vector's rounding must not take asin or acos off their
    // domain.
    el = std::asin(std::clamp(v.z(), -1.0, 1.0));
    const double c = std::cos(el);
    // Near the poles x / c is ill-conditioned and any azimuth gives the same direction, so 0 is
    // chosen.
    if (std::fabs(c) < 1e-10) {
        az = 0.0;
        return;
    }
    az = std::acos(std::clamp(v.x() / c, -1.0, 1.0));
    // acos only yields 0..pi, so the sign comes from y: (0, -1, 0) gives pi/2, then -pi/2.
    if (std::sin(az) * c > 0.0 && v.y() < 0.0) az = -az;
}

void Regression::DirectionAngles(int toAngles, double& el, double& az, Point3DDouble& v) const {
    if (toAngles)
        AnglesFromDirection(v, el, az);
    else
        DirectionFromAngles(el, az, v);
}

// Sets neither nCon nor M; calling again discards the earlier arrays.
void Regression::Allocate(int n, int mfit) {
    N = n;
    MFIT = mfit;
    x = std::make_unique<double[]>(static_cast<std::size_t>(std::max(n, 1)));
    xscal = std::make_unique<double[]>(static_cast<std::size_t>(std::max(n, 1)));
    fi = std::make_unique<double[]>(static_cast<std::size_t>(std::max(mfit, 1)));
}

double Regression::Tolerance(const char* key, double defaultValue) {
    const double t = Preferences::Global().GetReal(key, defaultValue, NLSCon::kToleranceSection);
    // A setting that is no tolerance at all falls back to the default.
    return t > 0.0 && std::isfinite(t) ? t : defaultValue;
}

int Regression::InputCount() const {
    return input ? static_cast<VOrdCollect*>(input)->count() : 0;
}

// Needs a non-null input and i below InputCount().
Point3DDouble& Regression::InputPoint(int i) const {
    return *static_cast<Point3DDouble*>(static_cast<VOrdCollect*>(input)->idAt(i));
}

// Opposite directions give the same angle: cosine -0.5 is 120 degrees, folded to 60.
double Regression::FoldedAngle(double cosine) {
    const double a = std::fabs(std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / kPi);
    return a > 90.0 ? 180.0 - a : a;
}
