#include "marking/point_manager.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/project.h"
#include "numerics/point_3d_random.h"
#include "services/assertion.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"

VANTREL_DEFINE_CLASS(PointManager, VObject)

void PointManager::SetProject(Project* newProject) {
    project = newProject;
    photoCollection = project ? project->GetPhotoCollection() : nullptr;
    objectPointCollection = project ? project->GetObjectPoints() : nullptr;
    featureCollection = project ? project->GetFeatures() : nullptr;
    lastMarkedPoint = nullptr;
}

void PointManager::AssignObjectPoint(MarkedPoint* mark) {
    if (!mark) return;
    mark->SetObjectPoint(NewObjectPoint());
}

int PointManager::MarkAdded(MarkedPoint*) {
    return 0;
}

void PointManager::EndMarkSequence() {
    lastMarkedPoint = nullptr;
}

void PointManager::ViewClosed(MdiPhotoView* view) {
    if (activeView == view) activeView = nullptr;
}

ObjectPoint* PointManager::NewObjectPoint() {
    VANTREL_ASSERT(objectPointCollection && project);
    auto* point = new ObjectPoint(objectPointCollection, project->NextPointId(), changeAgent);
    const double variance = newPointStdDev * newPointStdDev;
    // A negative deviation marks the coordinates fixed.
    const int fixed = newPointStdDev < 0 ? 1 : 0;
    point->SetApproximation(Point3DRandom(RandomVariable(0.0, variance, fixed),
                                          RandomVariable(0.0, variance, fixed),
                                          RandomVariable(0.0, variance, fixed)));
    point->ResetApproximation();
    point->SetMaterial(project->GetCurrentMaterial());
    point->SetObjectName(project->GetCurrentObjectName());
    objectPointCollection->add(point);
    return point;
}

void PointManager::CommitChanges() {
    if (changeAgent) changeAgent->Commit();
}
