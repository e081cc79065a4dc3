#pragma once

// The objects that belong to one project: everything reachable from its
// collections and the links between photographs, stations, cameras,
// fiducials, marks, points and features. The repairs that rebuild a
// collection from a registry of live objects take only these, so another
// project alive in the same program (a processing copy, a preview, a camera
// file's reader, undo snapshots, camera templates) is never merged in.
//
// The members of each registry are kept as a bit per registry place: the
// walk answers until a registry closes up its holes (see `Current`).

#include "model/live_registry.h"
#include "model/pointer_table.h"

class ObjectPoint;
class Project;
class VObject;
class VOrdCollect;

class ProjectMembers {
  public:
    // Walks the project's graph (nothing for a null project).
    explicit ProjectMembers(Project* project);

    // False once a registry's members moved to other places since the walk:
    // a new walk is needed.
    bool Current() const;

    // The live objects of each registry that belong to the project, in
    // registry order, appended to `out`.
    void Photographs(VOrdCollect& out) const { photographs_.AppendTo(out); }
    void Stations(VOrdCollect& out) const { stations_.AppendTo(out); }
    void Cameras(VOrdCollect& out) const { cameras_.AppendTo(out); }
    void Fiducials(VOrdCollect& out) const { fiducials_.AppendTo(out); }
    void MarkedPoints(VOrdCollect& out) const { marks_.AppendTo(out); }
    void FiducialPoints(VOrdCollect& out) const { fiducialMarks_.AppendTo(out); }
    void CylinderMarks(VOrdCollect& out) const { cylinderMarks_.AppendTo(out); }
    // Ordinary object points only: never a surface or epipolar point.
    void OrdinaryPoints(VOrdCollect& out) const;
    // Every object point of the project, whatever its collection.
    void AllPoints(VOrdCollect& out) const { points_.AppendTo(out); }

    // What the walk saw of the lists of marks, for the check of a project
    // that no repair changed since: the marks that their own photograph
    // lists, the marks that their own point lists, and whether a point's list
    // holds a mark that names another point (or an object that is no mark).
    const SlotSet& MarksListedByTheirPhotograph() const { return listedByPhotograph_; }
    const SlotSet& MarksListedByTheirPoint() const { return listedByPoint_; }
    bool ListsAStrayMark(const ObjectPoint* point) const;

  private:
    friend class ProjectWalk;

    SlotSet photographs_;
    SlotSet stations_;
    SlotSet cameras_;
    SlotSet fiducials_;
    SlotSet fiducialMarks_;
    SlotSet marks_;
    SlotSet cylinderMarks_;
    SlotSet points_;
    // Points that are surface or epipolar points by their collection or marks.
    SlotSet notOrdinary_;
    SlotSet listedByPhotograph_;
    SlotSet listedByPoint_;
    SlotSet strayMarks_;
    PointerTable others_;  // members of no registry (features)
};
