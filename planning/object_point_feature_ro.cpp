/*
 * Turns a feature's object points into one polygon and later moves its vertices without rebuilding
 * it. The constructor and Update both take coordinates from Position, which applies the optional
 * transform. When the constructor builds nothing, Update has no object and returns at once.
 */
#include "planning/object_point_feature_ro.h"

#include <vector>

#include "features/feature.h"
#include "features/object_point.h"
#include "fitting/basic_affine.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "services/assertion.h"
#include "services/preferences.h"

VANTREL_DEFINE_UNSTORED_CLASS(ObjectPointFeatureRO, FeatureRenderObject)

ObjectPointFeatureRO::ObjectPointFeatureRO(Feature* drawn, double scale, BasicAffine* affine)
    : FeatureRenderObject(scale), feature(drawn), transform(affine) {
    VANTREL_ASSERT(feature);
    // A feature that is not fully positioned gets no polygon at all, rather than one with missing
    // corners.
    if (!feature->AllPointsHaveApproximation()) return;
    std::vector<Point3DDouble> points;
    for (int i = 0; i < feature->Count(); ++i) {
        Point3DDouble p;
        if (Position(i, p)) points.push_back(p);
    }
    if (points.empty()) return;
    const Preferences& settings = Preferences::Global();
    // Three or more points are coloured as a surface: the default 185 is 0xB9, giving 0x24B9. The
    // mask keeps a larger setting from spilling into the upper bits. Fewer points take the
    // wireframe colour.
    const auto colour =
        points.size() > 2 ? static_cast<std::uint32_t>(
                                (settings.GetInt("PolyBrightness", 185, "Colors") & 0xFF) + 0x2400)
                          : static_cast<std::uint32_t>(settings.GetInt("WireFrame", 4, "Colors"));
    BuildPolygon(points, colour);
}

bool ObjectPointFeatureRO::Position(int i, Point3DDouble& out) const {
    ObjectPoint* point = feature->GetObjectPoint(i);
    Point3DRandom position;
    if (point == nullptr || !point->HasApproximation(0) || !point->GetApproximation(position))
        return false;
    if (transform != nullptr) transform->ConvertPoint(position);
    out = Point3DDouble(position.x().Value(), position.y().Value(), position.z().Value());
    return true;
}

void ObjectPointFeatureRO::Update() {
    VANTREL_ASSERT(feature);
    if (!HasObject()) return;
    int vertices = 0;
    renderKernelGetObjectSize(kernelObject, &vertices, nullptr);
    // Bounded by both counts, because the feature may have gained points since the polygon was
    // built and those have no vertex to move.
    for (int i = 0; i < feature->Count() && i < vertices; ++i) {
        Point3DDouble p;
        // A point that has lost its position keeps its last vertex.
        if (Position(i, p)) SetModelVertex(i, p);
    }
    Refresh();
}
