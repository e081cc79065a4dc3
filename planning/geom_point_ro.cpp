/*
 * Draws one point as a single vertex: the constructor builds it from the point's position, and
 * Update writes the current position, scaled by the same factor, into vertex 0.
 */
#include "planning/geom_point_ro.h"

#include "features/geom_point.h"
#include "numerics/point_3d_double.h"
#include "services/assertion.h"

VANTREL_DEFINE_UNSTORED_CLASS(GeomPointRO, PointRenderObject)

GeomPointRO::GeomPointRO(GeomPoint* point, double scale)
    : PointRenderObject(scale), geomPoint(point) {
    VANTREL_ASSERT(geomPoint);
    BuildPoint(*geomPoint->GetPoint());
}

VObject* GeomPointRO::GetModelObject() const {
    return geomPoint;
}

void GeomPointRO::Update() {
    std::int32_t x, y, z;
    ToKernel(*geomPoint->GetPoint(), scale, x, y, z);
    SetVertex(0, Point3DDouble(x, y, z));
}
