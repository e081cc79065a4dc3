/*
 * Keeps a render list in step with the points, lines and surface elements of a project. Three
 * tables pair each render object, which they own, with the model object it draws; the list gets
 * only a reference, so an object must leave the list before its table entry is destroyed. Build
 * fills the tables, and the update methods refresh, add or drop single entries as positions come
 * and go. The show flags and the transform are read while objects are added, so setting them
 * redraws nothing by itself; Rebuild applies them to the whole project.
 */
#include "planning/project_render_store.h"

#include <algorithm>

#include "features/feature.h"
#include "features/feature_collection.h"
#include "features/line.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "model/project.h"
#include "numerics/extents.h"
#include "numerics/point_3d_random.h"
#include "planning/object_point_feature_ro.h"
#include "planning/object_point_ro.h"
#include "planning/point_render_object.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/progress.h"

VANTREL_DEFINE_UNSTORED_CLASS(ProjectRenderStore, RenderStore)

namespace {

bool IsLine(const Feature* feature) {
    return dynamic_cast<const Line*>(feature) != nullptr;
}

bool IsSurface(const Feature* feature) {
    return dynamic_cast<const SurfaceElement*>(feature) != nullptr;
}

}  // namespace

// Build runs here with the default settings: points and lines shown, surfaces hidden, no
// transform. To start with others, use the default constructor, call the setters and then Build.
ProjectRenderStore::ProjectRenderStore(Project* drawn) : project(drawn) {
    Build();
}

ProjectRenderStore::~ProjectRenderStore() {
    // The objects have to leave the render list here, before the tables are destroyed and free
    // them.
    ClearAll();
}

void ProjectRenderStore::Build() {
    VANTREL_ASSERT(project);
    Progress build(30, 1, 3);
    // The collection belongs to this method and is freed at its end, unlike the project's own
    // feature collection used below.
    const std::unique_ptr<VOrdCollect> points(project->AllObjectPoints());
    // The scale must be set before the first object is built, since the scale is passed to each
    // constructor. Without points it stays as the render list had it.
    if (points && points->count() > 0) renderList->SetScale(project->ComputeExtents(transform));
    build.Step(1);
    if (showPoints != 0 && points) {
        // The maximum keeps the progress range at 1 or more when the collection is empty.
        Progress task(31, 1, std::max(points->count(), 1));
        for (int i = 0; i < points->count(); ++i) {
            // Points without a position are passed over by AddPoint, yet still count as progress.
            AddPoint(static_cast<ObjectPoint*>(points->idAt(i)));
            task.Step(i + 1);
        }
    }
    build.Step(2);
    const VOrdCollect* features = project->GetFeatures();
    if ((showLines != 0 || showSurfaces != 0) && features != nullptr) {
        Progress task(32, 1, std::max(features->count(), 1));
        for (int i = 0; i < features->count(); ++i) {
            AddFeature(static_cast<Feature*>(features->idAt(i)));
            task.Step(i + 1);
        }
    }
    build.Step(3);
}

void ProjectRenderStore::Enter(Table& table, std::unique_ptr<RenderObject> object, VObject* model) {
    // An object dropped here is freed on return, as the parameter owns it.
    if (!object->HasObject()) return;
    // The list needs the object before the next line moves the pointer away.
    renderList->Add(*object, Point3DDouble(0, 0, 0));
    table.push_back({std::move(object), model});
}

// Finds the entry by the model's address and does nothing when there is none.
void ProjectRenderStore::Take(Table& table, const VObject* model) {
    auto entry = std::find_if(table.begin(), table.end(),
                              [model](const Entry& e) { return e.model == model; });
    if (entry == table.end()) return;
    // Erasing the entry destroys the render object, so the list has to let go of it first.
    renderList->Remove(entry->object.get());
    table.erase(entry);
}

// Does not look for an existing entry. For a point that may already be drawn, call UpdatePoint,
// which looks first.
int ProjectRenderStore::AddPoint(ObjectPoint* point) {
    if (showPoints == 0 || !point->HasApproximation(0)) return 0;
    Enter(pointTable, std::make_unique<ObjectPointRO>(point, renderList->GetScale(), transform),
          point);
    return 1;
}

int ProjectRenderStore::AddFeature(Feature* feature) {
    Table* table = nullptr;
    // A line falls through to the surface test when lines are hidden, and a feature that matches
    // neither branch leaves the table null.
    if (IsLine(feature) && showLines != 0)
        table = &lineTable;
    else if (showSurfaces != 0 && IsSurface(feature))
        table = &surfaceTable;
    // One point without a position is enough to keep the whole feature out.
    if (table == nullptr || !feature->AllPointsHaveApproximation()) return 0;
    Enter(*table,
          std::make_unique<ObjectPointFeatureRO>(feature, renderList->GetScale(), transform),
          feature);
    return 1;
}

// A moved point also changes the features that run through it, so after the point itself the
// project's features are searched for it and those found are updated. This costs a pass over all
// features for each call.
int ProjectRenderStore::UpdatePoint(ObjectPoint* point) {
    VANTREL_ASSERT(project);
    int result = 0;
    if (showPoints != 0) {
        if (RenderObject* object = FindPoint(point)) {
            RefreshPoint(point, object);
            result = 1;
        } else {
            result = AddPoint(point);
        }
    }
    const VOrdCollect* features = project->GetFeatures();
    if ((showLines != 0 || showSurfaces != 0) && features != nullptr) {
        for (VObject* member : *features) {
            auto* feature = static_cast<Feature*>(member);
            // FindIndex needs somewhere to put the index; only whether the point was found matters
            // here.
            int index = 0;
            if (feature->FindIndex(point, &index) && UpdateFeature(feature) != 0) result = 1;
        }
    }
    return result;
}

// Updates the object while the point still has a readable position. Otherwise Take destroys the
// object, so the caller must not use its pointer afterwards.
void ProjectRenderStore::RefreshPoint(ObjectPoint* point, RenderObject* object) {
    VANTREL_ASSERT(point && object);
    Point3DRandom position;
    if (point->HasApproximation(0) && point->GetApproximation(position))
        object->Update();
    else
        Take(pointTable, point);
}

int ProjectRenderStore::UpdateFeature(Feature* feature) {
    // An object whose kind is now hidden is left as it is, neither refreshed nor removed.
    const bool drawn =
        (IsLine(feature) && showLines != 0) || (showSurfaces != 0 && IsSurface(feature));
    if (!drawn) return 0;
    if (RenderObject* object = FindFeature(feature)) {
        RefreshFeature(feature, object);
        return 1;
    }
    return AddFeature(feature);
}

// As with points, the object may be destroyed here: one point losing its position takes the whole
// feature away.
void ProjectRenderStore::RefreshFeature(Feature* feature, RenderObject* object) {
    VANTREL_ASSERT(feature && object);
    if (feature->AllPointsHaveApproximation())
        object->Update();
    else if (Table* table = TableOf(feature))
        Take(*table, feature);
}

// Goes by the feature's type and ignores the show flags, so a feature drawn before its kind was
// hidden can still be removed.
ProjectRenderStore::Table* ProjectRenderStore::TableOf(const Feature* feature) {
    if (IsLine(feature)) return &lineTable;
    if (IsSurface(feature)) return &surfaceTable;
    return nullptr;
}

int ProjectRenderStore::RemovePoint(ObjectPoint* point) {
    if (FindPoint(point) == nullptr) return 0;
    Take(pointTable, point);
    return 1;
}

int ProjectRenderStore::RemoveFeature(Feature* feature) {
    Table* table = TableOf(feature);
    if (table == nullptr || FindFeature(feature) == nullptr) return 0;
    Take(*table, feature);
    return 1;
}

void ProjectRenderStore::SetPointState(ObjectPoint* point, int bits, int on) {
    VANTREL_ASSERT(project);
    if (showPoints == 0) return;
    // The cast gives null both for a point with no entry and for an object of another class, so
    // one test covers the two cases.
    auto* object = dynamic_cast<PointRenderObject*>(FindPoint(point));
    if (object == nullptr) return;
    if (on != 0)
        object->SetState(bits);
    else
        object->ClearState(bits);
}

void ProjectRenderStore::SetPointsState(const VOrdCollect& points, int bits, int on) {
    for (VObject* point : points) SetPointState(static_cast<ObjectPoint*>(point), bits, on);
}

void ProjectRenderStore::ClearAll() {
    for (Table* table : {&pointTable, &lineTable, &surfaceTable}) {
        for (Entry& entry : *table) renderList->Remove(entry.object.get());
        table->clear();
    }
}

// Render objects and list pointers obtained before this call are invalid after it. The tables are
// emptied while the old list still exists, because ClearAll calls it; Build then sets the scale of
// the new one.
void ProjectRenderStore::Rebuild() {
    ClearAll();
    delete renderList;
    renderList = new RenderList;
    Build();
}

// A linear search by address. The table keeps ownership, so the result lasts only until the entry
// is taken out.
RenderObject* ProjectRenderStore::FindPoint(const ObjectPoint* point) const {
    for (const Entry& entry : pointTable)
        if (entry.model == point) return entry.object.get();
    return nullptr;
}

RenderObject* ProjectRenderStore::FindFeature(const Feature* feature) const {
    for (const Table* table : {&lineTable, &surfaceTable})
        for (const Entry& entry : *table)
            if (entry.model == feature) return entry.object.get();
    return nullptr;
}

ProjectRenderStore& ProjectRenderStore::SetProject(Project* value) {
    project = value;
    return *this;
}

ProjectRenderStore& ProjectRenderStore::SetTransform(BasicAffine* value) {
    transform = value;
    return *this;
}

ProjectRenderStore& ProjectRenderStore::SetShowPoints(int value) {
    showPoints = value;
    return *this;
}

ProjectRenderStore& ProjectRenderStore::SetShowLines(int value) {
    showLines = value;
    return *this;
}

ProjectRenderStore& ProjectRenderStore::SetShowSurfaces(int value) {
    showSurfaces = value;
    return *this;
}
