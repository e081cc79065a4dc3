#include "planning/geom_feature_ro.h"

#include <vector>

#include "features/geom_feature.h"
#include "numerics/point_3d_double.h"
#include "services/assertion.h"
#include "services/preferences.h"

VANTREL_DEFINE_UNSTORED_CLASS(GeomFeatureRO, RenderObject)

GeomFeatureRO::GeomFeatureRO(GeomFeature* geomFeature, double scale)
    : RenderObject(scale), feature(geomFeature) {
    VANTREL_ASSERT(feature);
    const int n = feature->NumVertices();
    if (n < 1) return;
    // A point or a line has no face colour of its own to show.
    const int colour =
        n < 3 ? Preferences::Global().GetInt("WireFrame", 4, "Colors") : feature->GetColour();
    Create(n, 1);
    std::vector<int> indices;
    for (int i = 0; i < n; ++i) {
        std::int32_t x, y, z;
        ToKernel(*feature->GetVertex(i), scale, x, y, z);
        indices.push_back(AddVertex(x, y, z));
    }
    AddPolygon(n, static_cast<std::uint32_t>(colour), indices.data());
    Finish();
}

void GeomFeatureRO::Update() {
    if (!HasObject()) return;
    for (int i = 0; i < feature->NumVertices(); ++i) {
        std::int32_t x, y, z;
        ToKernel(*feature->GetVertex(i), scale, x, y, z);
        SetVertex(i, Point3DDouble(x, y, z));
    }
    Refresh();
}
