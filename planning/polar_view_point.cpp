/*
 * Turns azimuth, elevation and distance into the kernel's eye position and angles. The setters
 * store one value and call Recompute, which rewrites the view, has the kernel update it and then
 * tells the observers.
 */
#include "planning/polar_view_point.h"

#include <cmath>

VANTREL_DEFINE_UNSTORED_CLASS(PolarViewPoint, RenderViewPoint)

namespace {

constexpr double kPi = 3.141592653589793;

std::int32_t Truncate(double v) {
    return static_cast<std::int32_t>(v);
}

}  // namespace

PolarViewPoint::PolarViewPoint(RenderStore* store, int width, int height) : RenderViewPoint(store) {
    Init(width, height);
}

void PolarViewPoint::Init(int width, int height) {
    ResetView();
    SetViewport({0, 0, width, height});
}

void PolarViewPoint::ResetView() {
    // Assigning a fresh view would wipe the viewport corner, so it is carried across the reset.
    const int right = view->right, bottom = view->bottom;
    *view = RenderKernelView{};
    view->right = right;
    view->bottom = bottom;
    SetLighting();
    // Whole degrees of the reset angles.
    const int tiltDegrees = view->tilt / 65536;
    const int panDegrees = view->pan / 65536;
    elevation = tiltDegrees;
    azimuth = panDegrees;
    Recompute();
}

void PolarViewPoint::SetAzimuth(double degrees) {
    azimuth = degrees;
    Recompute();
}

void PolarViewPoint::SetDistance(double value) {
    distance = value;
    Recompute();
}

void PolarViewPoint::SetElevation(double degrees) {
    elevation = degrees;
    Recompute();
}

void PolarViewPoint::SetEye(Point3DDouble& point) {
    ScaleToKernel(point);
    distance = std::sqrt(point.x() * point.x() + point.y() * point.y() + point.z() * point.z());
    Recompute();
}

void PolarViewPoint::Recompute() {
    const double a = azimuth * kPi / 180, e = elevation * kPi / 180;
    // With elevation 0 and distance 1000, azimuth 0 gives eyeZ -1000 and azimuth 90 gives eyeX
    // -1000, before OffsetEye runs.
    view->eyeZ = -Truncate(std::cos(a) * (std::cos(e) * distance));
    view->eyeX = -Truncate(std::sin(a) * (std::cos(e) * distance));
    view->eyeY = Truncate(std::sin(e) * distance);
    OffsetEye();
    // An elevation of 35 becomes a tilt of 2293760.
    view->tilt = Truncate(elevation * 65536);
    view->pan = Truncate(azimuth * 65536);
    renderKernelUpdateView(view.get());
    ComputeDirection();
    TellObservers();
}
