#pragma once

// The objects that belong to one project: everything reachable from its
// collections and the links between photographs, stations, cameras,
// fiducials, marks, points and features. The repairs that rebuild a
// collection from a registry of live objects take only these, so another
// project alive in the same program (a processing copy, a preview, a camera
// file's reader, undo snapshots, camera templates) is never merged in.

#include "model/pntrtabl.h"

class LiveRegistry;
class Project;
class VObject;
class VOrdCollect;

class ProjectMembers {
  public:
    // Walks the project's graph (nothing for a null project).
    explicit ProjectMembers(Project* project);

    bool Contains(const VObject* object) const { return members_.Contains(object); }

    // The live objects of each registry that belong to the project, in
    // registry order, appended to `out`.
    void Photographs(VOrdCollect& out) const;
    void Stations(VOrdCollect& out) const;
    void Cameras(VOrdCollect& out) const;
    void Fiducials(VOrdCollect& out) const;
    void MarkedPoints(VOrdCollect& out) const;
    void FiducialPoints(VOrdCollect& out) const;
    void CylinderMarks(VOrdCollect& out) const;
    // Ordinary object points only: never a surface or epipolar point.
    void OrdinaryPoints(VOrdCollect& out) const;
    // Every object point of the project, whatever its collection.
    void AllPoints(VOrdCollect& out) const;

  private:
    void Filter(const LiveRegistry& registry, VOrdCollect& out) const;

    PointerTable members_;
    // Points that are surface or epipolar points by their collection or marks.
    PointerTable notOrdinary_;
};
