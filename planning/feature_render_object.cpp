/*
 * Turns model points into kernel vertices through ToKernel and joins them into one polygon.
 * SetModelVertex moves a single vertex with the same conversion and scale, so moved and built
 * vertices stay comparable.
 */
#include "planning/feature_render_object.h"

#include "numerics/point_3d_double.h"

VANTREL_DEFINE_UNSTORED_CLASS(FeatureRenderObject, RenderObject)

void FeatureRenderObject::BuildPolygon(const std::vector<Point3DDouble>& points,
                                       std::uint32_t colour) {
    const int n = static_cast<int>(points.size());
    Create(n, 1);
    std::vector<int> indices;
    for (const Point3DDouble& point : points) {
        std::int32_t x, y, z;
        ToKernel(point, scale, x, y, z);
        // The polygon runs through the indices in the order of the points, so that order decides
        // its edges.
        indices.push_back(AddVertex(x, y, z));
    }
    AddPolygon(n, colour, indices.data());
    Finish();
}

void FeatureRenderObject::SetModelVertex(int index, const Point3DDouble& point) {
    std::int32_t x, y, z;
    ToKernel(point, scale, x, y, z);
    SetVertex(index, Point3DDouble(x, y, z));
}
