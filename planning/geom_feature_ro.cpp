/*
 * Shows a feature as one polygon, built from its vertices in the constructor. Update writes the
 * current vertices into the same places, so the feature must outlive this object and keep the
 * number of vertices it was built with.
 */
#include "planning/geom_feature_ro.h"

#include <vector>

#include "features/geom_feature.h"
#include "numerics/point_3d_double.h"
#include "services/assertion.h"
#include "services/preferences.h"

VANTREL_DEFINE_UNSTORED_CLASS(GeomFeatureRO, FeatureRenderObject)

GeomFeatureRO::GeomFeatureRO(GeomFeature* geomFeature, double scale)
    : FeatureRenderObject(scale), feature(geomFeature) {
    VANTREL_ASSERT(feature);
    const int n = feature->NumVertices();
    // Without vertices nothing is built, which is why Update asks HasObject first.
    if (n < 1) return;
    // A point or a line has no face colour of its own to show.
    const int colour =
        n < 3 ? Preferences::Global().GetInt("WireFrame", 4, "Colors") : feature->GetColour();
    std::vector<Point3DDouble> points;
    for (int i = 0; i < n; ++i) points.push_back(*feature->GetVertex(i));
    BuildPolygon(points, static_cast<std::uint32_t>(colour));
}

void GeomFeatureRO::Update() {
    if (!HasObject()) return;
    for (int i = 0; i < feature->NumVertices(); ++i) SetModelVertex(i, *feature->GetVertex(i));
    Refresh();
}
