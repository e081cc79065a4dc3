/*
 * Packs a whole shape into one kernel object. SetShape creates it with all vertices, then adds
 * faces, lines and named points as polygons and points that refer to vertices by index.
 * SetVertices later moves the vertices of that same object and leaves its polygons alone.
 */
#include "planning/three_d_shape_render_object.h"

#include "planning/render_back_end.h"

#include <vector>

#include "features/geom_line.h"
#include "features/geom_point.h"
#include "features/polygon_data.h"
#include "features/three_d_shape.h"
#include "numerics/point_3d_double.h"
#include "platform/views/v_ord_collect.h"
#include "services/preferences.h"

VANTREL_DEFINE_UNSTORED_CLASS(ThreeDShapeRenderObject, RenderObject)

namespace {

int Count(const VOrdCollect* list) {
    return list != nullptr ? list->count() : 0;
}

}  // namespace

ThreeDShapeRenderObject::ThreeDShapeRenderObject(ThreeDShape* shape, double scale) {
    SetShape(shape, scale);
}

void ThreeDShapeRenderObject::SetShape(ThreeDShape* newShape, double newScale) {
    shape = newShape;
    scale = newScale;
    const Preferences& settings = Preferences::Global();
    // The colours are read once per SetShape, so a changed preference shows only after the object
    // is built again. Faces bring their own colour.
    const auto wireFrame = static_cast<std::uint32_t>(settings.GetInt("WireFrame", 4, "Colors"));
    const auto wireFramePoint =
        static_cast<std::uint32_t>(settings.GetInt("WireFramePoint", 5, "Colors"));
    // Counts all features, also those skipped below, such as the points of a PLG shape, so it is
    // an upper bound on what gets added.
    Create(shape->GetNumVertices(),
           Count(shape->GetFaces()) + Count(shape->GetLines()) + Count(shape->GetPoints()));
    // Vertices go in by the shape's own order, so kernel index i is shape index i. The indices
    // collected below and SetVertices both rest on this.
    for (int i = 0; i < shape->GetNumVertices(); ++i) {
        std::int32_t x, y, z;
        ToKernel(*shape->GetVertex(i), scale, x, y, z);
        AddVertex(x, y, z);
    }
    std::vector<int> indices;
    // Indices into the shape's vertex list; false when a feature has a
    // vertex the shape does not hold, which then draws nothing.
    auto collect = [&](const GeomFeature& feature) {
        // One buffer serves all features, so its content holds only until the next call.
        indices.clear();
        for (int k = 0; k < feature.NumVertices(); ++k) {
            const int index = shape->IndexOfVertex(feature.GetVertex(k));
            if (index < 0) return false;
            indices.push_back(index);
        }
        return !indices.empty();
    };
    for (int i = 0; i < Count(shape->GetFaces()); ++i) {
        const auto* face = dynamic_cast<const PolygonData*>(shape->GetFaces()->idAt(i));
        if (face != nullptr && collect(*face))
            AddPolygon(static_cast<int>(indices.size()),
                       static_cast<std::uint32_t>(face->GetColour()), indices.data());
    }
    for (int i = 0; i < Count(shape->GetLines()); ++i) {
        const auto* line = dynamic_cast<const GeomLine*>(shape->GetLines()->idAt(i));
        // Two indices are passed on whatever the line holds, so a line with one vertex has to be
        // skipped here, and further vertices are not drawn.
        if (line != nullptr && collect(*line) && indices.size() >= 2)
            AddPolygon(2, wireFrame, indices.data());
    }
    if (!shape->IsPlgShape()) {
        for (int i = 0; i < Count(shape->GetPoints()); ++i) {
            const auto* point = dynamic_cast<const GeomPoint*>(shape->GetPoints()->idAt(i));
            // A member that is not a GeomPoint gets -1, the same as a point whose vertex is not in
            // the shape, and one test drops both.
            const int index = point != nullptr ? shape->IndexOfVertex(point->GetPoint()) : -1;
            if (index >= 0) AddPoint(index, wireFramePoint);
        }
    }
    Finish();
}

void ThreeDShapeRenderObject::SetVertices(ThreeDShape* newShape) {
    shape = newShape;
    // Vertices are replaced by position, at the scale given to SetShape, so the shape must have
    // the same vertices in the same order as the one the object was built from.
    for (int i = 0; i < shape->GetNumVertices(); ++i) {
        std::int32_t x, y, z;
        ToKernel(*shape->GetVertex(i), scale, x, y, z);
        renderBackEndSetVertex(kernelObject, i, x, y, z);
    }
    Refresh();
}
