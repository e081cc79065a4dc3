/*
 * Finds the live objects reachable from one project and keeps each as a bit at its registry place,
 * or by address where the sets have no place for it. The constructor gives the project's
 * collections to a ProjectWalk as starting points; the walk enters an object once and follows its
 * links until nothing is left to visit. A further pass then notes the points that are not
 * ordinary, and the queries only read the sets. The bits stand for places, not for objects, so
 * `Current` must still hold when an answer is used.
 */
#include "model/project_members.h"

#include "features/feature.h"
#include "features/feature_collection.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_point.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/fiducial_point.h"
#include "model/fiducial.h"
#include "model/photograph.h"
#include "model/project.h"
#include "services/assertion.h"

#include <vector>

namespace {

// The kind decides which static_cast is valid for an object, in `Enter`, `Visit` and the callers
// of `Add`. kNone stands both for a null pointer and for an object of a class the walk does not
// follow.
enum class Kind {
    kNone,
    kMark,
    kPoint,
    kPhotograph,
    kStation,
    kCamera,
    kFiducial,
    kFiducialMark,
    kCylinderMark,
    kFeature
};

// The classes are unrelated, so the order only decides the speed: marks,
// points and photographs, the most often met (every mark names its
// photograph), are asked first, by their exact class before their bases.
Kind KindOf(const VObject* o) {
    const VClass* c = o->getIsA();
    if (c == &MarkedPointCls) return Kind::kMark;
    if (c == &ObjectPointCls) return Kind::kPoint;
    if (c == &PhotographCls) return Kind::kPhotograph;
    // An object of a derived class fails the exact comparisons above and is recognized here by its
    // base.
    if (c->isA(MarkedPointCls)) return Kind::kMark;
    if (c->isA(ObjectPointCls)) return Kind::kPoint;
    if (c->isA(PhotographCls)) return Kind::kPhotograph;
    if (c->isA(CameraStationCls)) return Kind::kStation;
    if (c->isA(CameraCls)) return Kind::kCamera;
    if (c->isA(FiducialCls)) return Kind::kFiducial;
    if (c->isA(FiducialPointCls)) return Kind::kFiducialMark;
    if (c->isA(CylinderMarkCls)) return Kind::kCylinderMark;
    if (c->isA(FeatureCls)) return Kind::kFeature;
    return Kind::kNone;
}

}  // namespace

// A worklist walk over a graph full of cycles: a photograph lists its marks and each mark names
// its photograph. It ends because an object is entered when it is found, not when it is visited,
// so a second way to the same object stops in `Add`. It writes straight into the sets of the
// ProjectMembers it was given, which must outlive it.
class ProjectWalk {
  public:
    explicit ProjectWalk(ProjectMembers& members) : m_(members) {}

    // Returns the object's kind (none for null).
    Kind Add(VObject* o) {
        if (!o) return Kind::kNone;
        const Kind kind = KindOf(o);
        // The kind is returned for an object reached earlier too. `AddMarksOf` needs that: a mark
        // first found through its photograph must still be noted when its point's list is read.
        if (!Enter(o, kind)) return kind;
        // A mark is visited at once, while it is at hand; it only adds its
        // photograph and point.
        if (kind == Kind::kMark)
            Visit(o, kind);
        else
            todo_.push_back({o, kind});
        return kind;
    }
    void AddAll(const VOrdCollect* c) {
        ForEach(c, [this](VObject* o) { Add(o); });
    }
    void Run() {
        while (!todo_.empty()) {
            // Copied and removed before the visit, because `Visit` pushes onto the same vector:
            // that can move its storage, and the last item would no longer be this one.
            Item item = todo_.back();
            todo_.pop_back();
            Visit(item.object, item.kind);
        }
    }

  private:
    struct Item {
        VObject* object;
        Kind kind;
    };
    // False when already reached. An object of a registry is kept in its
    // set; other objects, and a registered object made after the walk began
    // (it has no place in the sets), are kept by address.
    bool Enter(VObject* o, Kind kind) {
        // `Insert` must run only on a slot the set covers; the address table takes the rest, so an
        // object made during the walk is also entered just once.
        auto enter = [&](SlotSet& set, const RegistrySlot& slot) {
            return set.Covers(slot) ? set.Insert(slot) : m_.others_.Insert(o, 0);
        };
        switch (kind) {
            case Kind::kMark:
                return enter(m_.marks_, static_cast<MarkedPoint*>(o)->RegistryPlace());
            case Kind::kPoint:
                return enter(m_.points_, static_cast<ObjectPoint*>(o)->RegistryPlace());
            case Kind::kPhotograph:
                return enter(m_.photographs_, static_cast<Photograph*>(o)->RegistryPlace());
            case Kind::kStation:
                return enter(m_.stations_, static_cast<CameraStation*>(o)->RegistryPlace());
            case Kind::kCamera:
                return enter(m_.cameras_, static_cast<Camera*>(o)->RegistryPlace());
            case Kind::kFiducial:
                return enter(m_.fiducials_, static_cast<Fiducial*>(o)->RegistryPlace());
            case Kind::kFiducialMark:
                return enter(m_.fiducialMarks_, static_cast<FiducialPoint*>(o)->RegistryPlace());
            case Kind::kCylinderMark:
                return enter(m_.cylinderMarks_, static_cast<CylinderMark*>(o)->RegistryPlace());
            case Kind::kFeature:
            case Kind::kNone:
                break;
        }
        // Objects of no known kind are entered as well; they are queued like the others, and
        // `Visit` then finds no links to follow.
        return m_.others_.Insert(o, 0);
    }

    // Calls `visit` for each member of `c`. The members lie anywhere in
    // memory: their fetches are asked for in stages ahead of the visit, so
    // that several are under way at once: an object's head, then the block
    // past a mark's photo-point part (its place and point), then a mark's
    // point.
    template <class Visitor>
    static void ForEach(const VOrdCollect* c, Visitor visit) {
        if (!c) return;
        // The range is read once, so a visitor must not add to or remove from `c`. The visitors
        // here change only the sets and the worklist.
        VObject* const* p = c->begin();
        const std::ptrdiff_t n = c->end() - p;
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            // Member 16, for example, has its head asked for at i = 0, its later block at i = 6
            // and its point at i = 12, and is visited at i = 16. The first members of a list miss
            // the early stages, which costs time but changes no result.
            if (i + 16 < n && p[i + 16]) __builtin_prefetch(p[i + 16]);
            if (i + 10 < n && p[i + 10])
                __builtin_prefetch(reinterpret_cast<const char*>(p[i + 10]) + sizeof(PhotoPoint));
            // This stage reads the member itself, so it comes after the two that fetch it. A mark
            // without a point is no trouble: a prefetch of a null address does not fault.
            if (i + 4 < n && p[i + 4] && p[i + 4]->getIsA() == &MarkedPointCls)
                __builtin_prefetch(static_cast<MarkedPoint*>(p[i + 4])->GetObjectPoint());
            visit(p[i]);
        }
    }

    // A point's marks, noting those that name the point back, and the point
    // when one does not.
    void AddMarksOf(ObjectPoint* point) {
        bool stray = false;
        ForEach(point->GetMarks(), [&](VObject* o) {
            if (!o) return;
            // `Add` has to come first: the cast is valid only once it has answered kMark. Example:
            // point A lists m1, which names A, and m2, which names B. Then m1 is noted, A is
            // recorded as holding a stray, and m2 and B are still walked.
            if (Add(o) == Kind::kMark && static_cast<MarkedPoint*>(o)->GetObjectPoint() == point)
                m_.listedByPoint_.Insert(static_cast<MarkedPoint*>(o)->RegistryPlace());
            else
                stray = true;
        });
        if (stray) m_.strayMarks_.Insert(point->RegistryPlace());
    }
    // One of a photograph's lists of marks, noting the marks that name the
    // photograph back.
    void AddMarksOf(Photograph* photo, const VOrdCollect* marks) {
        ForEach(marks, [&](VObject* o) {
            // A null entry gives kNone here and is passed over. A mark that names another
            // photograph joins the walk but is not noted.
            if (Add(o) == Kind::kMark && static_cast<MarkedPoint*>(o)->GetPhotograph() == photo)
                m_.listedByPhotograph_.Insert(static_cast<MarkedPoint*>(o)->RegistryPlace());
        });
    }

    // Expects an object that `Add` has just entered, with the kind found there. Links are followed
    // in both directions, so an object missing from the project's own collections is still found
    // through whatever names it.
    void Visit(VObject* o, Kind kind) {
        switch (kind) {
            case Kind::kMark: {
                auto* m = static_cast<MarkedPoint*>(o);
                // Photographs and points are queued rather than visited, so visiting a mark from
                // within `Add` goes no deeper than this, however long the chain of links.
                Add(m->GetPhotograph());
                Add(m->GetObjectPoint());
                break;
            }
            case Kind::kPoint: {
                auto* p = static_cast<ObjectPoint*>(o);
                AddMarksOf(p);
                AddAll(p->GetFeatures());
                break;
            }
            case Kind::kPhotograph: {
                auto* p = static_cast<Photograph*>(o);
                Add(p->GetCamera());
                Add(p->GetCameraStation());
                // A mark in any of the three lists counts as listed by its photograph.
                for (ChangableCollection* marks :
                     {p->GetMarkedPoints(), p->GetEpipolarMarks(), p->GetSurfaceMarks()})
                    AddMarksOf(p, marks);
                AddAll(p->GetCylinderMarks());
                AddAll(p->GetFiducialMarks());
                break;
            }
            case Kind::kStation: {
                auto* s = static_cast<CameraStation*>(o);
                Add(s->GetPhotograph());
                Add(s->GetCamera());
                break;
            }
            case Kind::kCamera: {
                auto* c = static_cast<Camera*>(o);
                // One camera brings in all the photographs it lists, and through them their
                // stations and marks, even if the project's own collection lacks them.
                AddAll(c->GetPhotographs());
                AddAll(c->GetFiducials());
                break;
            }
            case Kind::kFiducial:
                AddAll(static_cast<Fiducial*>(o)->GetMarks());
                break;
            case Kind::kFiducialMark: {
                auto* f = static_cast<FiducialPoint*>(o);
                Add(f->GetPhotograph());
                Add(f->GetFiducial());
                break;
            }
            case Kind::kCylinderMark: {
                auto* m = static_cast<CylinderMark*>(o);
                Add(m->GetPhotograph());
                Add(m->GetCylinder());
                break;
            }
            case Kind::kFeature:
                AddAll(static_cast<Feature*>(o)->GetPoints());
                break;
            case Kind::kNone:
                break;
        }
    }

    ProjectMembers& m_;
    // Entered but not yet visited. Marks never wait here.
    std::vector<Item> todo_;
};

// Sets built on the same registry use the same places: `points_`, `notOrdinary_` and `strayMarks_`
// can be compared place by place, and so can `marks_` and the two listed-by sets. All are bound
// before the null test, so the queries also work for a null project.
ProjectMembers::ProjectMembers(Project* project)
    : photographs_(Photograph::Registry()),
      stations_(CameraStation::Registry()),
      cameras_(Camera::Registry()),
      fiducials_(Fiducial::Registry()),
      fiducialMarks_(FiducialPoint::Registry()),
      marks_(*MarkedPoint::AllInstances()),
      cylinderMarks_(*CylinderMark::AllInstances()),
      points_(*ObjectPoint::AllInstances()),
      notOrdinary_(*ObjectPoint::AllInstances()),
      listedByPhotograph_(*MarkedPoint::AllInstances()),
      listedByPoint_(*MarkedPoint::AllInstances()),
      strayMarks_(*ObjectPoint::AllInstances()) {
    if (!project) return;
    ProjectWalk walk(*this);
    walk.AddAll(project->GetPhotoCollection()->GetPhotographs());
    walk.AddAll(project->GetObjectPoints());
    walk.AddAll(project->GetEpipolarPoints());
    walk.AddAll(project->GetSurfacePoints());
    walk.AddAll(project->GetFeatures());
    walk.AddAll(project->GetCameraList());
    if (CameraLayout* layout = project->GetCameraLayout()) {
        walk.Add(layout->GetCamera());
        walk.AddAll(layout->GetStations());
    }
    // The calls above enter and queue the starting objects; their links are followed here. The
    // walk must be complete before the sets are read.
    walk.Run();

    auto notOrdinary = [this](VObject* p) {
        if (p && p->isA(ObjectPointCls))
            notOrdinary_.Insert(static_cast<ObjectPoint*>(p)->RegistryPlace());
    };
    for (VObject* p : *project->GetEpipolarPoints()) notOrdinary(p);
    for (VObject* p : *project->GetSurfacePoints()) notOrdinary(p);
    // A point can lie in the ordinary collection and still be marked in a photograph's epipolar or
    // surface list; such a mark is enough to make it not ordinary. This looks at the project's own
    // photographs, not at those reached only through a camera.
    for (VObject* o : *project->GetPhotoCollection()->GetPhotographs()) {
        if (!o) continue;
        auto* photo = static_cast<Photograph*>(o);
        for (ChangableCollection* marks : {photo->GetEpipolarMarks(), photo->GetSurfaceMarks()})
            for (VObject* m : *marks)
                if (m && m->isA(MarkedPointCls))
                    notOrdinary(static_cast<MarkedPoint*>(m)->GetObjectPoint());
    }
}

bool ProjectMembers::Current() const {
    // `others_` is left out because it is keyed by address, which does not depend on registry
    // places.
    for (const SlotSet* set : {&photographs_, &stations_, &cameras_, &fiducials_, &fiducialMarks_,
                               &marks_, &cylinderMarks_, &points_, &notOrdinary_,
                               &listedByPhotograph_, &listedByPoint_, &strayMarks_})
        if (!set->current()) return false;
    return true;
}

bool ProjectMembers::ListsAStrayMark(const ObjectPoint* point) const {
    // A point made after the walk is not known to be sound.
    const RegistrySlot& place = point->RegistryPlace();
    return !strayMarks_.Covers(place) || strayMarks_.Contains(place);
}

void ProjectMembers::OrdinaryPoints(VOrdCollect& out) const {
    // Places are compared with bits below, so after a registry has closed its holes the bits would
    // pick out the wrong points.
    VANTREL_ASSERT(points_.current());
    const LiveRegistry& all = points_.registry();
    for (int place = 0; place < all.places(); ++place) {
        VObject* o = all.at(place);
        // A surface point reached only through links is in neither surface collection nor list, so
        // its class is asked as well. The test for null comes first because a place can be a hole.
        if (o && points_.ContainsPlace(place) && !notOrdinary_.ContainsPlace(place) &&
            !o->isA(SurfacePointCls))
            out.add(o);
    }
}
