/*
 * Copies the deviations of a project's cameras, marks, stations and object points into four plain
 * lists on construction, and hands them back through the objects' own setters in Restore. The
 * lists hold bare pointers, so the saved objects must still be alive when Restore runs. Objects
 * added to the project later are not in the lists and are left alone.
 */
#include "model/deviation_snapshot.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"

DeviationSnapshot::DeviationSnapshot(Project& project) {
    // Keeps one entry per camera, since the default camera may also be met in the project's list
    // and at several stations. A null camera is passed over.
    const auto keepCamera = [this](Camera* camera) {
        if (!camera) return;
        for (const auto& [held, saved] : cameras)
            if (held == camera) return;
        cameras.emplace_back(camera, camera->GetStoredDeviations());
    };
    keepCamera(project.GetDefaultCamera());
    for (VObject* o : *project.GetCameras()) keepCamera(static_cast<Camera*>(o));

    ChangableCollection* photos = project.GetPhotoCollection()->GetPhotographs();
    // Null photographs are skipped here as in the walk below, so the reserved size covers every
    // mark saved.
    std::size_t markCount = 0;
    for (VObject* o : *photos)
        if (o)
            markCount +=
                static_cast<std::size_t>(static_cast<Photograph*>(o)->GetMarkedPoints()->count());
    marks.reserve(markCount);
    for (VObject* o : *photos) {
        auto* photo = static_cast<Photograph*>(o);
        if (!photo) continue;
        for (VObject* m : *photo->GetMarkedPoints()) {
            auto* mark = static_cast<MarkedPoint*>(m);
            if (!mark) continue;
            const Point2DRandom& at = mark->Position();
            marks.push_back({mark, at.x().variance(), at.y().variance()});
        }
        if (CameraStation* station = photo->GetCameraStation()) {
            Station& saved = stations.emplace_back();
            saved.station = station;
            station->GetStoredVariances(saved.position, saved.angles);
            // Also catches a station's camera that neither the default nor the project's camera
            // list has supplied.
            keepCamera(station->GetCamera());
        }
    }

    ChangableCollection* objectPoints = project.GetObjectPoints();
    points.reserve(static_cast<std::size_t>(objectPoints->count()));
    Point3DRandom at;
    for (VObject* o : *objectPoints) {
        auto* point = static_cast<ObjectPoint*>(o);
        if (!point) continue;
        point->GetPosition(at);
        Point& saved = points.emplace_back();
        saved.point = point;
        // The random point counts its coordinates from 1, the arrays from 0: saved.variance[0]
        // comes from at(1).
        for (int i = 0; i < 3; ++i) {
            saved.variance[i] = at(i + 1).variance();
            saved.fixed[i] = at(i + 1).fixed();
        }
    }
}

void DeviationSnapshot::Restore() const {
    // One scratch point serves all marks; both variances are overwritten each time, so nothing
    // carries over from the mark before.
    Point2DRandom markVariances;
    for (const Mark& saved : marks) {
        markVariances.x().variance() = saved.x;
        markVariances.y().variance() = saved.y;
        saved.mark->SetPositionVariances(markVariances);
    }
    Point3DRandom pointVariances;
    for (const Point& saved : points) {
        for (int i = 0; i < 3; ++i) {
            pointVariances(i + 1).variance() = saved.variance[i];
            pointVariances(i + 1).fixed() = saved.fixed[i];
        }
        saved.point->SetVariances(pointVariances);
    }
    for (const Station& saved : stations) saved.station->SetVariances(saved.position, saved.angles);
    for (const auto& [camera, saved] : cameras) camera->RestoreDeviations(saved);
}
