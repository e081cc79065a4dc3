/*
 * Turns the points, lines and faces of a shape into separate render objects on one render list.
 * Build sets the list's scale and then adds the kinds that are switched on; Clear takes the
 * objects off again, and Rebuild runs both on the same list. Point states are changed in place,
 * without a rebuild.
 */
#include "planning/shape_render_store.h"

#include "features/geom_line.h"
#include "features/geom_point.h"
#include "features/polygon_data.h"
#include "features/three_d_shape.h"
#include "numerics/extents.h"
#include "numerics/point_3d_double.h"
#include "planning/geom_feature_ro.h"
#include "planning/geom_point_ro.h"
#include "platform/views/v_iterator.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"

VANTREL_DEFINE_UNSTORED_CLASS(ShapeRenderStore, RenderStore)

ShapeRenderStore::ShapeRenderStore(ThreeDShape* newShape) : shape(newShape) {
    Build();
}

ShapeRenderStore::~ShapeRenderStore() {
    Clear();
}

void ShapeRenderStore::Build() {
    VANTREL_ASSERT(shape);
    const VOrdCollect* vertices = shape->GetVertices();
    // The scale has to be set before anything is added, because each render object takes it from
    // the list when it is made. A shape without vertices leaves the list's scale as it was.
    if (vertices != nullptr && vertices->count() > 0) renderList->SetScale(shape->GetExtents());
    auto each = [](const VOrdCollect* list, auto&& add) {
        if (list == nullptr) return;
        for (int i = 0; i < list->count(); ++i) add(list->idAt(i));
    };
    if (showPoints != 0)
        each(shape->GetPoints(), [this](VObject* o) { AddPoint(dynamic_cast<GeomPoint*>(o)); });
    if (showLines != 0)
        each(shape->GetLines(), [this](VObject* o) { AddFeature(dynamic_cast<GeomFeature*>(o)); });
    if (showPolygons != 0)
        each(shape->GetFaces(), [this](VObject* o) { AddFeature(dynamic_cast<GeomFeature*>(o)); });
}

int ShapeRenderStore::AddPoint(GeomPoint* point) {
    if (showPoints == 0 || point == nullptr) return 0;
    auto object = std::make_unique<GeomPointRO>(point, renderList->GetScale());
    renderList->Add(*object, Point3DDouble(0, 0, 0));
    renderObjects.push_back(std::move(object));
    return 1;
}

int ShapeRenderStore::AddFeature(GeomFeature* feature) {
    // Casting a null feature gives null, so null ends as not drawn, like a feature of another kind
    // or one whose kind is switched off.
    const bool drawn = (showLines != 0 && dynamic_cast<GeomLine*>(feature) != nullptr) ||
                       (showPolygons != 0 && dynamic_cast<PolygonData*>(feature) != nullptr);
    if (!drawn) return 0;
    auto object = std::make_unique<GeomFeatureRO>(feature, renderList->GetScale());
    // A feature without vertices has nothing to draw.
    if (!object->HasObject()) return 0;
    renderList->Add(*object, Point3DDouble(0, 0, 0));
    renderObjects.push_back(std::move(object));
    return 1;
}

void ShapeRenderStore::Clear() {
    for (auto& object : renderObjects) {
        // Objects in the list go with it; one never added is still ours.
        if (object->GetSegment() != nullptr)
            renderList->Remove(object.get());
        else
            renderKernelDeleteObject(object->GetKernelObject());
    }
    // Only now may the objects be destroyed: the loop above still needed them to leave the list.
    renderObjects.clear();
}

// Needed after SetShape or a change of a show flag, since the setters only store the value.
void ShapeRenderStore::Rebuild() {
    Clear();
    Build();
}

void ShapeRenderStore::SetPointState(VObject* point, int bits, int on) {
    VANTREL_ASSERT(shape);
    if (showPoints == 0) return;
    for (auto& object : renderObjects) {
        auto* pointObject = dynamic_cast<PointRenderObject*>(object.get());
        // The cast passes over lines and faces; a point is matched by address, not by its
        // coordinates.
        if (pointObject == nullptr || pointObject->GetModelObject() != point) continue;
        if (on != 0)
            pointObject->SetState(bits);
        else
            pointObject->ClearState(bits);
        return;
    }
}

void ShapeRenderStore::SetPointsState(VCollection& points, int bits, int on) {
    VIterator it(points);
    while (VObject* point = it.next()) SetPointState(point, bits, on);
}
