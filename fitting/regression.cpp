/*
 * Runs a derived fit and supplies the arithmetic such fits share. Solve calls the derived Fit
 * inside Guarded, and Fit in turn reaches the solver through RunSolverOnce, which hands over the
 * arrays and the virtual Residuals and Jacobian. The arrays, N, MFIT and nCon must be set before
 * that call. The remaining helpers convert between directions and angles, read the tolerance and
 * work on the list of input points.
 */
#include "fitting/regression.h"

#include "numerics/nlscon.h"
#include "numerics/point_3d_double.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/v_ord_collect.h"
#include "services/preferences.h"

#include <algorithm>
#include <cmath>
#include <new>

VANTREL_DEFINE_ABSTRACT_CLASS(Regression, Transform)

namespace {

constexpr double kPi = 3.141592653589793;

}  // namespace

int Regression::Solve() {
    return Guarded([this] { return Fit(SettingsTolerance()); });
}

// Only these two exception types become a failed fit; others pass through to the caller.
int Regression::Guarded(const std::function<int()>& f) {
    try {
        return f();
    } catch (CException&) {
        return 0;
    } catch (std::bad_alloc&) {
        return 0;
    }
}

double Regression::SettingsTolerance() const {
    return Tolerance(settings->toleranceKey, settings->tolerance);
}

int Regression::RunSolverOnce(double rtol, int convergenceMode) {
    // Set before the solver starts, because Jacobian overrides use M as the column stride.
    M = MFIT + nCon;
    const NLSCon::Settings& s = *settings;
    NLSCon solver(this, &Regression::Residuals, &Regression::Jacobian, N, M, MFIT, x.get(),
                  fi.get(), xscal.get(), rtol, s.NITMAX, s.nonlin, s.iscal, convergenceMode);
    return solver.Solve();
}

int Regression::RunSolver(double rtol) {
    return NLSCon::IsConverged(RunSolverOnce(rtol, settings->convergenceMode)) ? 1 : 0;
}

void Regression::DirectionFromAngles(double el, double az, Point3DDouble& v) {
    v = Point3DDouble(std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el));
}

void Regression::AnglesFromDirection(const Point3DDouble& v, double& el, double& az) {
    // Clamped: a unit vector's rounding must not take asin or acos off their
    // domain.
    el = std::asin(std::clamp(v.z(), -1.0, 1.0));
    const double c = std::cos(el);
    // Along the z axis the azimuth is undefined and x / c would divide by almost zero, so 0 is
    // chosen.
    if (std::fabs(c) < 1e-10) {
        az = 0.0;
        return;
    }
    az = std::acos(std::clamp(v.x() / c, -1.0, 1.0));
    // acos yields only 0 to 180 degrees, so the sign comes from y: (0,-1,0) first gives 90 and
    // then becomes -90.
    if (std::sin(az) * c > 0.0 && v.y() < 0.0) az = -az;
}

void Regression::DirectionAngles(int toAngles, double& el, double& az, Point3DDouble& v) const {
    if (toAngles)
        AnglesFromDirection(v, el, az);
    else
        DirectionFromAngles(el, az, v);
}

// Replaces existing arrays with zeroed ones, at least one element long even for a size of 0.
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

// Unchecked: input must be set and i must lie below InputCount().
Point3DDouble& Regression::InputPoint(int i) const {
    return *static_cast<Point3DDouble*>(static_cast<VOrdCollect*>(input)->idAt(i));
}

double Regression::FoldedAngle(double cosine) {
    const double a = std::fabs(std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / kPi);
    // A line has no sense of direction, so a cosine of -0.5 gives 120 and folds to 60.
    return a > 90.0 ? 180.0 - a : a;
}

void Regression::ProjectInput(const std::function<Point3DDouble(const Point3DDouble&)>& project) {
    auto* points = static_cast<VOrdCollect*>(input);
    double sum = 0.0;
    for (int i = 0; i < InputCount(); ++i) {
        auto* old = static_cast<Point3DDouble*>(points->idAt(i));
        auto* q = new Point3DDouble(project(*old));
        // Measured before the old point is deleted below. Moves of 3 and 4 give an rms of sqrt(25
        // / 2), about 3.54.
        const double miss = (*old - *q).norm();
        sum += miss * miss;
        points->replaceAt(i, q);
        delete old;
    }
    rms = std::sqrt(sum / InputCount());
}

// Each component of the unit direction is its cosine to that axis. Elevation 0 and azimuth 180
// degrees give (-1,0,0), hence angles 0, 90 and 90.
Point3DDouble Regression::AxisAngles() const {
    Point3DDouble d;
    DirectionFromAngles(x[0], x[1], d);
    return Point3DDouble(FoldedAngle(d.x()), FoldedAngle(d.y()), FoldedAngle(d.z()));
}
