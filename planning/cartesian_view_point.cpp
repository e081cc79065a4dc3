/*
 * Places the kernel view by an eye point and viewing angles. The angle and eye setters keep their
 * value in the object, write it to the kernel view as an integer, update the kernel and then tell
 * the observers. Model y and z change places on the way into the kernel.
 */
#include "planning/cartesian_view_point.h"

#include "services/assertion.h"

VANTREL_DEFINE_UNSTORED_CLASS(CartesianViewPoint, RenderViewPoint)

namespace {

// Cuts towards zero. Angles and directions are multiplied by 65536 first, so 1.5 degrees becomes
// 98304.
std::int32_t Truncate(double v) {
    return static_cast<std::int32_t>(v);
}

}  // namespace

CartesianViewPoint::CartesianViewPoint(RenderStore* store, int width, int height)
    : RenderViewPoint(store) {
    Init(width, height);
}

void CartesianViewPoint::Init(int width, int height) {
    ResetView();
    SetViewport({0, 0, width, height});
}

void CartesianViewPoint::ResetView() {
    // The assignment below clears the whole kernel view, so right and bottom are saved and put
    // back and the lighting is set again.
    const int right = view->right, bottom = view->bottom;
    *view = RenderKernelView{};
    view->right = right;
    view->bottom = bottom;
    SetLighting();
}

void CartesianViewPoint::SetElevation(double degrees) {
    elevation = degrees;
    view->tilt = Truncate(degrees * 65536);
    renderKernelUpdateView(view.get());
    ComputeDirection();
    TellObservers();
}

void CartesianViewPoint::SetAzimuth(double degrees) {
    azimuth = degrees;
    view->pan = Truncate(degrees * 65536);
    renderKernelUpdateView(view.get());
    ComputeDirection();
    TellObservers();
}

void CartesianViewPoint::SetDistance(double /*value*/) {
    VANTREL_ASSERT(false);
}

void CartesianViewPoint::SetEye(Point3DDouble& point) {
    eye = point;
    Recompute();
}

void CartesianViewPoint::SetViewDirection(const Point3DDouble& vector) {
    RenderKernelMatrix matrix;
    renderKernelMatrixFromVector(matrix, Truncate(vector.x() * 65536), Truncate(vector.z() * 65536),
                                 Truncate(vector.y() * 65536));
    renderKernelMatrixAngles(matrix, &view->tilt, &view->pan, &view->roll);
    azimuth = view->pan / 65536.0;
    elevation = view->tilt / 65536.0;
    // The matrix angles have just overwritten the roll; the one kept by SetRoll is put back so
    // that aiming doesn't change it.
    view->roll = roll;
    renderKernelUpdateView(view.get());
    ComputeDirection();
    TellObservers();
}

void CartesianViewPoint::SetRoll(double degrees) {
    roll = Truncate(degrees * 65536);
    view->roll = roll;
    renderKernelUpdateView(view.get());
    TellObservers();
}

void CartesianViewPoint::Recompute() {
    // The eye is kept unscaled and multiplied here, so Recompute has to run again when the list
    // scale changes.
    const double scale = ListScale();
    view->eyeX = Truncate(eye.x() * scale);
    view->eyeY = Truncate(eye.z() * scale);
    view->eyeZ = Truncate(eye.y() * scale);
    OffsetEye();
    renderKernelUpdateView(view.get());
    TellObservers();
}
