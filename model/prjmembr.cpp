/*
 * Decides which live objects are part of one project by following the pointers between them,
 * starting from the project's own collections. The constructor does all the walking: it fills one
 * table with everything reached and a second with the points claimed by epipolar or surface lists
 * and marks. The query methods then only run through a registry and test its entries against these
 * tables. The answers therefore describe the links as they were at construction, and a changed
 * project needs a new object.
 */
#include "model/prjmembr.h"

#include "features/feature.h"
#include "features/ftrcllct.h"
#include "features/mrkdpnt.h"
#include "features/objctpnt.h"
#include "features/srfcpnt.h"
#include "fitting/cylinder.h"
#include "fitting/cylnmark.h"
#include "model/camera.h"
#include "model/camerlyt.h"
#include "model/camrsttn.h"
#include "model/fidclpnt.h"
#include "model/fiducial.h"
#include "model/photgrph.h"
#include "model/project.h"

#include <vector>

namespace {

// Keeps its own stack instead of recursing, so a long chain of linked objects cannot exhaust the
// call stack. The table of seen objects is the caller's and holds the result once Run returns.
class Walk {
  public:
    explicit Walk(PointerTable& seen) : seen_(seen) {}

    // An object is queued only when Insert accepts it. This ends the walk, because links run in
    // both directions, such as photograph to mark and back.
    void Add(VObject* o) {
        if (seen_.Insert(o, 0)) todo_.push_back(o);
    }
    void AddAll(const VOrdCollect* c) {
        if (c)
            for (VObject* o : *c) Add(o);
    }
    // The entry is popped before the visit because Visit pushes onto the same vector.
    void Run() {
        while (!todo_.empty()) {
            VObject* o = todo_.back();
            todo_.pop_back();
            Visit(o);
        }
    }

  private:
    // Queues direct neighbours only. An object of a class not tested here still becomes a member
    // but leads no further.
    void Visit(VObject* o) {
        // The classes are unrelated, so the order only decides the speed:
        // marks and points, the most numerous, are asked first.
        if (o->isA(MarkedPointCls)) {
            auto* m = static_cast<MarkedPoint*>(o);
            Add(m->GetPhotograph());
            Add(m->GetObjectPoint());
        } else if (o->isA(ObjectPointCls)) {
            auto* p = static_cast<ObjectPoint*>(o);
            AddAll(p->GetMarks());
            AddAll(p->GetFeatures());
        } else if (o->isA(PhotographCls)) {
            auto* p = static_cast<Photograph*>(o);
            Add(p->GetCamera());
            Add(p->GetCameraStation());
            for (ChangableCollection* marks :
                 {p->GetMarkedPoints(), p->GetEpipolarMarks(), p->GetSurfaceMarks()})
                AddAll(marks);
            AddAll(p->GetCylinderMarks());
            AddAll(p->GetFiducialMarks());
        } else if (o->isA(CameraStationCls)) {
            auto* s = static_cast<CameraStation*>(o);
            Add(s->GetPhotograph());
            Add(s->GetCamera());
        } else if (o->isA(CameraCls)) {
            auto* c = static_cast<Camera*>(o);
            AddAll(c->GetPhotographs());
            AddAll(c->GetFiducials());
        } else if (o->isA(FiducialCls)) {
            AddAll(static_cast<Fiducial*>(o)->GetMarks());
        } else if (o->isA(FiducialPointCls)) {
            auto* f = static_cast<FiducialPoint*>(o);
            Add(f->GetPhotograph());
            Add(f->GetFiducial());
        } else if (o->isA(CylinderMarkCls)) {
            auto* m = static_cast<CylinderMark*>(o);
            Add(m->GetPhotograph());
            Add(m->GetCylinder());
        } else if (o->isA(FeatureCls)) {
            AddAll(static_cast<Feature*>(o)->GetPoints());
        }
    }

    PointerTable& seen_;
    std::vector<VObject*> todo_;
};

}  // namespace

ProjectMembers::ProjectMembers(Project* project) {
    if (!project) return;
    // These counts cover the live objects of the whole program, so the sum is an estimate for
    // Clear and not the number of members: 2 photographs, 2 stations, 100 points and 300 marks
    // give 404.
    std::size_t expected = Photograph::Registry().count() + CameraStation::Registry().count();
    for (LiveRegistry* all : {ObjectPoint::AllInstances(), MarkedPoint::AllInstances()})
        if (all) expected += static_cast<std::size_t>(all->count());
    members_.Clear(expected);
    Walk walk(members_);
    walk.AddAll(project->GetPhotoCollection()->GetPhotographs());
    walk.AddAll(project->GetObjectPoints());
    walk.AddAll(project->GetEpipolarPoints());
    walk.AddAll(project->GetSurfacePoints());
    walk.AddAll(project->GetFeatures());
    // GetCameraList may be null, which AddAll accepts; GetCameras would create the list as a side
    // effect.
    walk.AddAll(project->GetCameraList());
    if (CameraLayout* layout = project->GetCameraLayout()) {
        walk.Add(layout->GetCamera());
        walk.AddAll(layout->GetStations());
    }
    walk.Run();

    for (VObject* p : *project->GetEpipolarPoints()) notOrdinary_.Insert(p, 0);
    for (VObject* p : *project->GetSurfacePoints()) notOrdinary_.Insert(p, 0);
    // A point that neither list holds still counts as not ordinary when an epipolar or surface
    // mark refers to it.
    for (VObject* o : *project->GetPhotoCollection()->GetPhotographs()) {
        if (!o) continue;
        auto* photo = static_cast<Photograph*>(o);
        for (ChangableCollection* marks : {photo->GetEpipolarMarks(), photo->GetSurfaceMarks()})
            for (VObject* m : *marks)
                if (m && m->isA(MarkedPointCls))
                    notOrdinary_.Insert(static_cast<MarkedPoint*>(m)->GetObjectPoint(), 0);
    }
}

// Walking the registry and not the table is what gives registry order. `out` is not cleared, so a
// second call appends the same objects again.
void ProjectMembers::Filter(const LiveRegistry& registry, VOrdCollect& out) const {
    for (VObject* o : registry)
        if (o && Contains(o)) out.add(o);
}

void ProjectMembers::Photographs(VOrdCollect& out) const {
    Filter(Photograph::Registry(), out);
}
void ProjectMembers::Stations(VOrdCollect& out) const {
    Filter(CameraStation::Registry(), out);
}
void ProjectMembers::Cameras(VOrdCollect& out) const {
    Filter(Camera::Registry(), out);
}
void ProjectMembers::Fiducials(VOrdCollect& out) const {
    Filter(Fiducial::Registry(), out);
}
void ProjectMembers::FiducialPoints(VOrdCollect& out) const {
    Filter(FiducialPoint::Registry(), out);
}
void ProjectMembers::MarkedPoints(VOrdCollect& out) const {
    if (LiveRegistry* all = MarkedPoint::AllInstances()) Filter(*all, out);
}
void ProjectMembers::CylinderMarks(VOrdCollect& out) const {
    if (LiveRegistry* all = CylinderMark::AllInstances()) Filter(*all, out);
}
void ProjectMembers::AllPoints(VOrdCollect& out) const {
    if (LiveRegistry* all = ObjectPoint::AllInstances()) Filter(*all, out);
}

// Surface points are also rejected by class, even when no list or mark claims them. Epipolar
// points have no such class test here and are recognised through the table alone.
void ProjectMembers::OrdinaryPoints(VOrdCollect& out) const {
    LiveRegistry* all = ObjectPoint::AllInstances();
    if (!all) return;
    for (VObject* o : *all)
        if (o && Contains(o) && !o->isA(SurfacePointCls) && !notOrdinary_.Contains(o)) out.add(o);
}
