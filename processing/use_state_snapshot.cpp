/*
 * Pairs the use state of each non-null point and photograph of a project with its pointer; Restore
 * writes the states back and Changed compares them with the present ones.
 */
#include "processing/use_state_snapshot.h"

#include "features/object_point.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"

UseStateSnapshot::UseStateSnapshot(Project& project) {
    for (VObject* o : *project.GetObjectPoints())
        if (o) {
            auto* point = static_cast<ObjectPoint*>(o);
            points.emplace_back(point, point->GetState());
        }
    for (VObject* o : *project.GetPhotoCollection()->GetPhotographs())
        if (o) {
            auto* photo = static_cast<Photograph*>(o);
            photos.emplace_back(photo, photo->GetOrientationState());
        }
}

// The pairs hold bare pointers, so no recorded object may be deleted before this or Changed runs.
// Objects added since the snapshot are not touched.
void UseStateSnapshot::Restore() const {
    for (const auto& [point, state] : points) point->SetState(state);
    for (const auto& [photo, state] : photos)
        photo->SetOrientationState(static_cast<Photograph::OrientationState>(state));
}

bool UseStateSnapshot::Changed() const {
    for (const auto& [point, state] : points)
        if (point->GetState() != state) return true;
    for (const auto& [photo, state] : photos)
        if (photo->GetOrientationState() != state) return true;
    return false;
}
