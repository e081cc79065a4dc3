/*
 * Keeps a scene of kernel objects, each on its own segment under one root, and turns model
 * positions into kernel units on the way in. A shared count of users starts the kernel for the
 * first and stops it after the last. The scale is read as an object is added, so it has to be set
 * beforehand; changing it later moves nothing already placed. The drawing switches at the end go
 * to the back-end and are not kept per list.
 */
#include "planning/render_list.h"

#include "numerics/extents.h"
#include "numerics/point_3d_double.h"
#include "planning/render_back_end.h"
#include "planning/render_object.h"
#include "services/assertion.h"
#include "services/preferences.h"

VANTREL_DEFINE_UNSTORED_CLASS(RenderList, VObject)

namespace {

int liveKernelUsers = 0;

// A true-colour screen has more colours than the palette's 16 slots.
constexpr int kScreenColourCount = 16;

}  // namespace

void RenderList::AcquireKernel() {
    if (liveKernelUsers == 0) {
        renderKernelInit(40, 800);
        renderBackEndSetColourCount(255);
    }
    ++liveKernelUsers;
}

void RenderList::ReleaseKernel() {
    VANTREL_ASSERT(liveKernelUsers > 0);
    if (--liveKernelUsers == 0) renderKernelShutdown();
}

RenderList::RenderList() {
    AcquireKernel();
    rootSegment = renderKernelNewSegment(nullptr);
    objectList = renderKernelNewObjectList();
    // Replaces the 255 set when the kernel starts, and does so again for every list made.
    renderBackEndSetColourCount(kScreenColourCount);
}

// The objects must go before the release, which may shut the kernel down.
RenderList::~RenderList() {
    DeleteObjects();
    ReleaseKernel();
}

// The loop relies on the deletion taking the object out of the list. Both pointers are stale
// afterwards, so a caller that goes on using the list must replace them, as Reset does.
void RenderList::DeleteObjects() {
    // The list owns the kernel objects added to it.
    while (!objectList->objects.empty()) renderKernelDeleteObject(objectList->objects.back());
    renderKernelDeleteObjectList(objectList);
    renderKernelDeleteSegment(rootSegment, 0);
}

// With scale 10 the model point (1, 2, 3) goes to (10, 30, 20). The segment is set first because
// MoveTo asserts it.
void RenderList::Add(RenderObject& object, const Point3DDouble& position) {
    renderKernelAddToList(objectList, object.GetKernelObject());
    object.SetSegment(renderKernelNewSegment(rootSegment));
    object.MoveTo(Point3DDouble(position.x() * scale, position.z() * scale, position.y() * scale));
}

// The direction gets the axis exchange but not the scale, since it gives an aim and no distance.
void RenderList::AddPlaced(RenderObject& object, const Point3DDouble& position,
                           const Point3DDouble& direction) {
    renderKernelAddToList(objectList, object.GetKernelObject());
    object.SetSegment(renderKernelNewSegment(rootSegment));
    object.Place(Point3DDouble(position.x() * scale, position.z() * scale, position.y() * scale),
                 Point3DDouble(direction.x(), direction.z(), direction.y()));
}

// The kernel object leaves its list and segment before either is deleted, and the render object
// drops its pointer last.
void RenderList::Remove(RenderObject* robj) {
    VANTREL_ASSERT(robj);
    RenderKernelObject* object = robj->GetKernelObject();
    renderKernelRemoveFromList(object);
    renderKernelDetachObject(object);
    renderKernelDeleteSegment(robj->GetSegment(), 0);
    renderKernelDeleteObject(object);
    robj->ForgetKernelObject();
}

// Render objects added earlier are not told that their kernel objects are gone, so they must not
// be used afterwards. The scale stays.
void RenderList::Reset() {
    DeleteObjects();
    rootSegment = renderKernelNewSegment(nullptr);
    objectList = renderKernelNewObjectList();
}

// Extents of 10 x 25 x 5 with a setting of 250000 give 250000 / 25 = 10000 kernel units per model
// unit.
void RenderList::SetScale(const Extents& extents) {
    const Point3DDouble size = extents.Size();
    double m = size.x();
    if (size.y() > m) m = size.y();
    if (size.z() > m) m = size.z();
    const double layoutScale = Preferences::Global().GetReal("LayoutScale", 250000.0, "General");
    // Extents of no size (one point) have no largest extent to fit; the
    // layout scale then applies to one model unit instead of dividing by 0.
    scale = m > 0 ? layoutScale / m : layoutScale;
}

void RenderList::Scale(Point3DDouble& point) const {
    point *= scale;
}

void RenderList::Unscale(Point3DDouble& point) const {
    point *= 1.0 / scale;
}

void RenderList::SetXorDrawing(int flag) {
    renderBackEndSetXorDrawing(flag != 0);
}

void RenderList::SetOutlineOnly(int flag) {
    renderBackEndSetOutlineOnly(flag != 0);
}

void RenderList::SetPointsAsSquares(int flag) {
    renderBackEndSetPointsAsSquares(flag != 0);
}

// A slot outside 0 to 15 leaves the current colour as it is.
void RenderList::SetHighlightColour(int slot) {
    if (slot >= 0 && slot < 16) renderBackEndSetHighlightColour(renderBackEndPaletteColour(slot));
}
