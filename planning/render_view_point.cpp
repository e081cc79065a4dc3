/*
 * Holds the kernel's view record and fills it from zoom, clipping, window and lighting values.
 * Setters that change what the kernel derives from the record write their fields first and then
 * call UpdateScreenAndView. Coordinates pass from model to kernel by the list's scale with y and z
 * exchanged, then through the view matrix to pixels, and back by the reverse steps. Drawing,
 * measuring and picking hand the record and the store's object list to the back end. The store is
 * borrowed, and placing the eye is left to derived classes through Recompute.
 */
#include "planning/render_view_point.h"

#include <algorithm>
#include <cmath>

#include "planning/render_back_end.h"
#include "planning/render_list.h"
#include "planning/render_object.h"
#include "planning/render_store.h"
#include "services/assertion.h"
#include "services/preferences.h"
#include "services/registered_object.h"

VANTREL_DEFINE_UNSTORED_CLASS(RenderViewPoint, VObject)

namespace {

// The kernel's smallest parallel zoom, in its 16.16 units.
constexpr double kNearestParallelZoom = 16.0;

// Drops the fraction toward zero, so -2.9 gives -2. The value must fit in 32 bits, as the
// conversion is undefined otherwise.
std::int32_t Truncate(double v) {
    return static_cast<std::int32_t>(v);
}

}  // namespace

RenderViewPoint::RenderViewPoint() : view(std::make_unique<RenderKernelView>()) {}

RenderViewPoint::RenderViewPoint(RenderStore* store)
    : renderStore(store), view(std::make_unique<RenderKernelView>()) {}

RenderViewPoint::~RenderViewPoint() = default;

// Without a store, one model unit counts as one kernel unit.
double RenderViewPoint::ListScale() const {
    return renderStore != nullptr ? renderStore->GetRenderList()->GetScale() : 1.0;
}

void RenderViewPoint::UpdateScreenAndView() {
    renderKernelUpdateScreen(view.get());
    renderKernelUpdateView(view.get());
}

// The setters of this class do not call it themselves.
void RenderViewPoint::TellObservers() {
    registration.Notify(this);
}

// The centre is stored first so that a derived Recompute sees the new one.
void RenderViewPoint::SetCentre(const Point3DDouble& point) {
    centre = point;
    Recompute();
}

void RenderViewPoint::AddObserver(RegisteredObject* observer) {
    observer->AddRegistration(&registration);
}

double RenderViewPoint::ConvertZoom(double value, int toKernel) const {
    if (parallel != 0) return -1.0 / value;
    if (toKernel != 0) return std::clamp(value * 6.0, 0.5, 16.0);
    return value / 6.0;
}

void RenderViewPoint::SetZoom(double zoom) {
    // The factor 65536 makes a 16.16 number: a parallel zoom of 0.1 becomes -10 and then -655360.
    double raw = ConvertZoom(zoom, 1) * 65536;
    // Under parallel projection the kernel's zoom stays negative and within
    // its 32 bits: a view zoomed in or out again and again stops at the
    // nearest or the farthest zoom instead of reaching 0, which no view
    // can draw. At the nearest a step of a quarter still changes the whole
    // number, so the view can always be zoomed out again.
    if (parallel != 0) raw = std::clamp(raw, -2147483647.0, -kNearestParallelZoom);
    view->zoom = Truncate(raw);
    UpdateScreenAndView();
}

// Reads the record, so after clamping it returns the zoom in force and not the one asked for.
double RenderViewPoint::GetZoom() const {
    return ConvertZoom(view->zoom / 65536.0, 0);
}

void RenderViewPoint::SetViewport(const Viewport& rectangle) {
    if (!viewport) viewport = std::make_unique<Viewport>();
    *viewport = rectangle;
    // The record takes only the size. The corner stays in the viewport, and Draw passes it to the
    // back end.
    view->right = rectangle.width;
    view->bottom = rectangle.height;
    UpdateScreenAndView();
}

// Needs no kernel update, since the corner is not part of the view record.
void RenderViewPoint::MoveViewport(int x, int y) {
    if (!viewport) viewport = std::make_unique<Viewport>();
    viewport->x = x;
    viewport->y = y;
}

// Creates a rectangle of zeros on first use, which is why it is not const. The reference follows
// later changes of the viewport.
const RenderViewPoint::Viewport& RenderViewPoint::GetViewport() {
    if (!viewport) viewport = std::make_unique<Viewport>();
    return *viewport;
}

// Changes the size in the view record only; the rectangle from GetViewport keeps its own.
void RenderViewPoint::SetViewportSize(int width, int height) {
    view->right = width;
    view->bottom = height;
    UpdateScreenAndView();
}

void RenderViewPoint::GetViewportSize(int& width, int& height) const {
    width = view->right;
    height = view->bottom;
}

// An offset of exactly minus half the window is moved by one pixel: at width 800, -400 becomes
// -399. The test uses the size of the moment, so set the size before the offset.
void RenderViewPoint::SetScreenOffset(int x, int y) {
    if (x == -(view->right / 2)) ++x;
    if (y == -(view->bottom / 2)) ++y;
    view->offsetX = x;
    view->offsetY = y;
    UpdateScreenAndView();
}

void RenderViewPoint::GetScreenOffset(int& x, int& y) const {
    x = view->offsetX;
    y = view->offsetY;
}

void RenderViewPoint::SetClip(int nearClip, int farClip) {
    const RenderKernelView* viewPoint = view.get();
    VANTREL_ASSERT(viewPoint);
    view->nearClip = nearClip;
    view->farClip = farClip;
    UpdateScreenAndView();
}

void RenderViewPoint::SetAspect(double width, double height) {
    const RenderKernelView* viewPoint = view.get();
    VANTREL_ASSERT(viewPoint);
    // Width over height in 16.16: 4 by 3 gives 87381. The height must not be 0.
    view->aspect = Truncate(width / height * 65536);
    UpdateScreenAndView();
}

void RenderViewPoint::ClipAround(int x, int y, int z, int radius) {
    // The squares are summed in doubles, since a kernel coordinate such as 750000 squared does not
    // fit in 32 bits.
    const double dx = x - view->eyeX, dy = y - view->eyeY, dz = z - view->eyeZ;
    const int d = Truncate(std::sqrt(dx * dx + dy * dy + dz * dz));
    // The near plane leaves a margin of a fifth of the radius, and never comes closer than 100.
    // With d = 150 and a radius of 100, 150 - 120 = 30 is raised to 100.
    const int nearClip = std::max(d - (radius / 5) * 6, 100);
    SetClip(nearClip, d + radius);
}

void RenderViewPoint::SetLighting() {
    const RenderKernelView* viewPoint = view.get();
    VANTREL_ASSERT(viewPoint);
    view->lightX = 2000;
    view->lightY = 30000;
    view->lightZ = -10000;
    view->lightKind = 1;
    // Read again on each call, so a changed preference takes hold the next time the lighting is
    // set.
    view->ambient = Preferences::Global().GetInt("AmbientLight", 85, "Colors");
}

void RenderViewPoint::ComputeDirection() {
    RenderKernelMatrix matrix;
    renderKernelMatrixFromAngles(matrix, view->tilt, view->pan, view->roll, 1, 1, 1);
    // Minus one along z in 16.16, turned by the view's angles. The result stays in kernel axes: y
    // and z are not exchanged.
    std::int32_t x = 0, y = 0, z = -65536;
    renderKernelTransformPoint(matrix, &x, &y, &z);
    direction = Point3DDouble(x / 65536.0, y / 65536.0, z / 65536.0);
}

// Adds to the eye instead of setting it, so the eye must first be placed relative to the origin; a
// second call would add the centre twice.
void RenderViewPoint::OffsetEye() {
    const double scale = ListScale();
    view->eyeX += Truncate(centre.x() * scale);
    view->eyeY += Truncate(centre.z() * scale);
    view->eyeZ += Truncate(centre.y() * scale);
}

// Scales only; the axes keep the model's order.
void RenderViewPoint::ScaleToKernel(Point3DDouble& point) const {
    point *= ListScale();
}

double RenderViewPoint::ScreenToWorld(double pixels) const {
    const RenderKernelView* viewPoint = view.get();
    VANTREL_ASSERT(viewPoint->zoom < 0);
    // Under parallel projection the negated zoom is half the window's width in kernel units. At
    // -655360 and 800 pixels, one pixel covers 1638.4 units. The window must have a width.
    return -(pixels * viewPoint->zoom * 2) / (viewPoint->right - viewPoint->left);
}

double RenderViewPoint::WorldToScreen(double d) const {
    const RenderKernelView* viewPoint = view.get();
    VANTREL_ASSERT(viewPoint->zoom < 0);
    // The factor is 2.0 because the farthest zoom, -2147483647, would overflow if doubled as an
    // integer.
    return -(d * (viewPoint->right - viewPoint->left)) / (viewPoint->zoom * 2.0);
}

double RenderViewPoint::ScreenToModelDistance(double pixels) const {
    return ScreenToWorld(pixels) / ListScale();
}

// The result is in pixels from the window centre. The depth is dropped after the turn, and y
// changes sign because screen rows count downward.
void RenderViewPoint::ModelToScreen(const Point3DDouble& point, int fromCentre, double& sx,
                                    double& sy) const {
    Point3DDouble p = point;
    if (fromCentre != 0) p -= centre;
    const double scale = ListScale();
    std::int32_t x = Truncate(p.x() * scale), y = Truncate(p.z() * scale),
                 z = Truncate(p.y() * scale);
    renderKernelTransformPoint(view->matrix, &x, &y, &z);
    sx = WorldToScreen(x);
    sy = -WorldToScreen(y);
}

// Turns a point from view axes back to world axes. Both sides are in kernel units, and fractions
// are lost on the way in.
Point3DDouble RenderViewPoint::ViewToWorld(const Point3DDouble& point) const {
    RenderKernelMatrix inverse;
    renderKernelInvertMatrix(view->matrix, inverse);
    std::int32_t x = Truncate(point.x()), y = Truncate(point.y()), z = Truncate(point.z());
    renderKernelTransformPoint(inverse, &x, &y, &z);
    return Point3DDouble(x, y, z);
}

// Undoes ModelToScreen, so it needs the same fromCentre. The depth is in pixels too and has to be
// supplied, as the screen position does not hold it.
Point3DDouble RenderViewPoint::ScreenToModel(double x, double y, double depth,
                                             int fromCentre) const {
    const Point3DDouble r =
        ViewToWorld(Point3DDouble(ScreenToWorld(x), ScreenToWorld(-y), ScreenToWorld(depth)));
    const double unscale = 1.0 / ListScale();
    Point3DDouble model(r.x() * unscale, r.z() * unscale, r.y() * unscale);
    if (fromCentre != 0) model += centre;
    return model;
}

void RenderViewPoint::Draw(RenderDevice& device) {
    VANTREL_ASSERT(viewport && renderStore);
    renderBackEndDraw(view.get(), renderStore->GetRenderList()->GetObjectList(), &device,
                      viewport->x, viewport->y);
}

void RenderViewPoint::Measure(int& width, int& height, int& centreX, int& centreY) const {
    VANTREL_ASSERT(renderStore);
    renderBackEndMeasure(view.get(), renderStore->GetRenderList()->GetObjectList(), &width, &height,
                         &centreX, &centreY);
}

std::unique_ptr<RenderViewPoint::Extent> RenderViewPoint::ExtentRectangle() const {
    auto extent = std::make_unique<Extent>();
    Measure(extent->width, extent->height, extent->centreX, extent->centreY);
    return extent;
}

// Measures the drawing at a trial zoom and works out the zoom that makes it fill the window. The
// view is left at the trial zoom, so the caller passes the result to SetZoom.
double RenderViewPoint::FitZoom(int width, int height) {
    VANTREL_ASSERT(viewport);
    SetZoom(parallel != 0 ? 0.1 : 0.01);
    int w = 0, h = 0, cx = 0, cy = 0;
    Measure(w, h, cx, cy);
    w = h = std::max(w, h);
    // Zooming keeps the window's centre fixed, so a drawing off centre needs room on both sides. A
    // width of 100 centred at 450 in an 800 pixel window counts as 100 + 2 * 50 = 200, a quarter
    // of the window.
    w += 2 * std::abs(width / 2 - cx - viewport->x);
    h += 2 * std::abs(height / 2 - cy - viewport->y);
    const double e = static_cast<double>(h) / height, f = static_cast<double>(w) / width;
    // Read from the record, since SetZoom may have clamped the trial value.
    const double g = view->zoom / 65536.0;
    const double m = e > f ? e : f;
    // An empty drawing has nothing to fit; the zoom stays where it is.
    if (m <= 0) return ConvertZoom(g, 0);
    // A parallel kernel zoom is an extent and shrinks with the drawing, while a perspective one is
    // a magnification. For a quarter, -10 becomes -2.5 and 0.5 becomes 2.
    return ConvertZoom(parallel != 0 ? g * m : g / m, 0);
}

RenderObject* RenderViewPoint::Pick(int x, int y) const {
    if (renderStore == nullptr) return nullptr;
    int polygon = 0, second = 0;
    RenderKernelObject* object = renderBackEndPick(&polygon, &second, x, y, view.get(),
                                                   renderStore->GetRenderList()->GetObjectList());
    // The new object has no segment and a scale of 1, so it serves to find the store's own object
    // through isEqual, not to place anything.
    return object != nullptr ? new RenderObject(object) : nullptr;
}

// Without a store this and the three setters below do nothing, and the value is not kept for a
// store set later.
void RenderViewPoint::SetXorDrawing(int flag) {
    if (renderStore != nullptr) renderStore->GetRenderList()->SetXorDrawing(flag);
}

void RenderViewPoint::SetOutlineOnly(int flag) {
    if (renderStore != nullptr) renderStore->GetRenderList()->SetOutlineOnly(flag);
}

void RenderViewPoint::SetPointsAsSquares(int flag) {
    if (renderStore != nullptr) renderStore->GetRenderList()->SetPointsAsSquares(flag);
}

void RenderViewPoint::SetHighlightColour(int slot) {
    if (renderStore != nullptr) renderStore->GetRenderList()->SetHighlightColour(slot);
}
