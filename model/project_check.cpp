// The project's own part of the consistency check: the order in which it
// asks its members, the marks, the ordinary object points and the project
// cameras.

#include "model/project.h"

#include "features/feature_collection.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/basic_affine.h"
#include "fitting/cylinder_mark.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/fiducial_point.h"
#include "model/fiducial.h"
#include "model/photograph.h"
#include "model/check_count.h"
#include "model/pointer_table.h"
#include "model/project_members.h"
#include "model/report_line.h"
#include "services/assertion.h"
#include "services/change_agent.h"

#include <unordered_set>

namespace {

// Takes a mark out of every collection of its photograph that still holds
// it, silently, so that deleting it leaves nothing pointing at it.
void DetachMark(VObject* mark, Photograph* photo) {
    if (!photo) return;
    for (ChangableCollection* c :
         {photo->GetMarkedPoints(), photo->GetEpipolarMarks(), photo->GetSurfaceMarks(),
          photo->GetCylinderMarks(), photo->GetFiducialMarks()})
        if (c)
            while (c->RemoveSilently(mark)) {
            }
}

// Every mark of one class checks itself; those that answer deleteMe are
// deleted once each after the walk.
template <class Mark, class Check>
int CheckMarkClass(const VOrdCollect& marks, Project* project, VOrdCollect* messages, int pass,
                   Check check) {
    int result = 1;
    std::vector<Mark*> doomed;
    for (VObject* o : marks) {
        auto* mark = static_cast<Mark*>(o);
        int deleteMe = 0;
        if (!check(mark, project, messages, pass, deleteMe)) result = 0;
        if (deleteMe) doomed.push_back(mark);
    }
    std::unordered_set<Mark*> done;
    for (Mark* m : doomed) {
        if (!done.insert(m).second) continue;
        DetachMark(m, m->GetPhotograph());
        delete m;
    }
    return result;
}

}  // namespace

int Project::CheckIntegrity(VOrdCollect* messages, int repair) {
    VANTREL_ASSERT(messages);
    if (!repair) return CheckPass(messages, 0);
    int result = 1;
    for (int pass = 1; pass <= 4; ++pass) {
        if (changeAgent) changeAgent->Commit();
        if (!CheckPass(messages, pass)) result = 0;
    }
    return result;
}

const ProjectMembers& Project::GetMembers() {
    // One walk serves a pass (its repairs delete objects, which leave the
    // registries, and relink collections, but add no object to the graph)
    // unless a registry moved its members meanwhile.
    if (!members || !inCheckPass || !members->Current())
        members = std::make_unique<ProjectMembers>(this);
    return *members;
}

int Project::CheckPass(VOrdCollect* messages, int pass) {
    // Each pass begins with a walk of its own (see GetMembers).
    members = std::make_unique<ProjectMembers>(this);
    inCheckPass = true;
    struct EndPass {
        Project* p;
        ~EndPass() {
            p->inCheckPass = false;
            p->members.reset();
        }
    } endPass{this};
    int result = 1;
    if (!CheckMarks(messages, pass)) result = 0;
    if (!features->CheckIntegrity(this, messages, pass)) result = 0;
    if (!photoCollection.CheckIntegrity(this, messages, pass)) result = 0;
    if (!cameraLayout) {
        AppendReportLine(messages, 912);
        result = 0;
    } else if (!cameraLayout->CheckIntegrity(this, messages, pass)) {
        result = 0;
    }
    if (!CheckObjectPoints(messages, pass)) result = 0;
    if (!CheckProjectCameras(messages, pass)) result = 0;
    {
        VOrdCollect fiducials;
        GetMembers().Fiducials(fiducials);
        for (VObject* f : fiducials) {
            int deleted = 0;
            if (!static_cast<Fiducial*>(f)->CheckIntegrity(this, messages, pass, deleted))
                result = 0;
        }
    }
    if (BasicAffine* transform = GetActiveTransform())
        if (!transform->CheckIntegrity(this, messages, pass)) result = 0;
    return result;
}

int Project::CheckMarks(VOrdCollect* messages, int pass) {
    if (pass != 0 && pass != 3) return 1;
    const ProjectMembers& members = GetMembers();
    VOrdCollect marked;
    VOrdCollect fiducial;
    VOrdCollect cylinder;
    members.MarkedPoints(marked);
    members.FiducialPoints(fiducial);
    members.CylinderMarks(cylinder);
    int result = 1;
    // Only the read-only pass may use what the walk saw of the lists: a
    // repair changes them.
    const MarkedPoint::Listings listings{&members.MarksListedByTheirPhotograph(),
                                         &members.MarksListedByTheirPoint()};
    const MarkedPoint::Listings* index = pass == 0 ? &listings : nullptr;
    auto byPointer = [index](MarkedPoint* m, Project* p, VOrdCollect* r, int pass, int& d) {
        return static_cast<int>(m->CheckIntegrity(p, r, pass, &d, index));
    };
    auto byReference = [](auto* m, Project* p, VOrdCollect* r, int pass, int& d) {
        return static_cast<int>(m->CheckIntegrity(p, r, pass, d));
    };
    if (!CheckMarkClass<MarkedPoint>(marked, this, messages, pass, byPointer)) result = 0;
    if (!CheckMarkClass<FiducialPoint>(fiducial, this, messages, pass, byReference)) result = 0;
    if (!CheckMarkClass<CylinderMark>(cylinder, this, messages, pass, byReference)) result = 0;
    return result;
}

int Project::CheckObjectPoints(VOrdCollect* messages, int pass) {
    int result = 1;
    if (!CheckCollectionCount(&objectPoints, messages, pass, 913, 914)) result = 0;
    VOrdCollect live;
    const ProjectMembers& members = GetMembers();
    members.AllPoints(live);
    std::vector<ObjectPoint*> doomed;
    for (VObject* o : live) {
        auto* point = static_cast<ObjectPoint*>(o);
        int deleteMe = 0;
        // The read-only pass knows from the walk which points list only
        // marks that name them.
        const bool ownMarksOnly = pass == 0 && !members.ListsAStrayMark(point);
        if (!point->CheckIntegrity(this, messages, pass, &deleteMe, ownMarksOnly)) result = 0;
        if (deleteMe) doomed.push_back(point);
    }
    std::unordered_set<ObjectPoint*> done;
    for (ObjectPoint* point : doomed) {
        if (!done.insert(point).second) continue;
        // A point goes through the collection that holds it, so that no
        // collection keeps a deleted member.
        ChangableCollection* holder = nullptr;
        for (ChangableCollection* c : {&objectPoints, &epipolarPoints, &surfacePoints})
            if (c->indexOfSame(point) >= 0) holder = c;
        if (holder)
            holder->removeSame(point);
        else
            delete point;
    }
    if (!doomed.empty() && changeAgent) changeAgent->Commit();

    if (pass == 3) {
        VOrdCollect ordinary;
        GetMembers().OrdinaryPoints(ordinary);
        if (ordinary.count() != objectPoints.count()) {
            objectPoints.CopyFrom(ordinary);
            for (VObject* p : objectPoints)
                static_cast<ObjectPoint*>(p)->SetOwnerCollection(&objectPoints);
            AppendReportLine(messages, 915, objectPoints.count());
        }
    }
    return result;
}

int Project::CheckProjectCameras(VOrdCollect* messages, int pass) {
    int result = 1;
    if (!projCameras) {
        if (pass == 0 || pass == 1) result = 0;
        if (pass == 0) AppendReportLine(messages, 916);
    } else if (!CheckCollectionCount(projCameras.get(), messages, pass, 917, 918)) {
        result = 0;
    }
    VOrdCollect live;
    GetMembers().Cameras(live);
    for (VObject* c : live)
        if (!static_cast<Camera*>(c)->CheckIntegrity(this, messages, pass)) result = 0;
    if (pass == 3) {
        if (!projCameras) projCameras = std::make_unique<VOrdCollect>();
        if (live.count() != projCameras->count()) {
            projCameras->copyFrom(live);
            AppendReportLine(messages, 919, projCameras->count());
        }
    }
    return result;
}
