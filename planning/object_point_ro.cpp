/*
 * Draws one object point at its approximate position, passed through the transform if there is
 * one. Construction builds the point and Update moves it; a point without a position at
 * construction gets no object, and Update then does nothing.
 */
#include "planning/object_point_ro.h"

#include "features/object_point.h"
#include "fitting/basic_affine.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "services/assertion.h"

VANTREL_DEFINE_UNSTORED_CLASS(ObjectPointRO, PointRenderObject)

ObjectPointRO::ObjectPointRO(ObjectPoint* point, double scale, BasicAffine* affine)
    : PointRenderObject(scale), transform(affine), objectPoint(point) {
    VANTREL_ASSERT(objectPoint);
    Point3DDouble p;
    if (Position(p)) BuildPoint(p);
}

bool ObjectPointRO::Position(Point3DDouble& out) const {
    if (!objectPoint->HasApproximation(0)) return false;
    Point3DRandom position;
    if (!objectPoint->GetApproximation(position)) return false;
    out = Point3DDouble(position.x().Value(), position.y().Value(), position.z().Value());
    if (transform != nullptr) transform->ConvertPoint(out);
    return true;
}

void ObjectPointRO::Update() {
    if (!HasObject()) return;
    Point3DDouble p;
    // If the position has gone, the vertex stays where it was and is still refreshed.
    if (Position(p)) {
        std::int32_t x, y, z;
        // The coordinates are scaled to the kernel's integers first, since SetVertex is given
        // kernel units here.
        ToKernel(p, scale, x, y, z);
        SetVertex(0, Point3DDouble(x, y, z));
    }
    Refresh();
}
