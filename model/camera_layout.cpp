/*
 * Holds the stations, world object and restriction planes of a layout, stores and reads them, and
 * moves stations that stand behind a plane. What it holds is deleted with it, except the camera,
 * which it only points at. The change agent set here is passed on to the camera, the collections
 * and their items, and later stations and planes made by the layout get it when they are
 * constructed. Either collection may be null, so the methods test for that before they use one.
 */
#include "model/camera_layout.h"

#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/report_line.h"
#include "model/check_count.h"
#include "model/owned_read.h"
#include "model/project_members.h"
#include "model/project.h"
#include "model/restriction_plane.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_archiver.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(CameraLayout, VObject)

CameraLayout::CameraLayout()
    : description(new VString("")),
      stationAngleDeviations(0.0, 0.0, 0.0),
      stationPositionDeviations(0.0, 0.0, 0.0),
      stations(new ChangableCollection()),
      restrictionPlanes(new ChangableCollection()) {}

// A collection that the archiver reports as already freed is set to null first, so that neither
// the loops nor the final delete touch it.
CameraLayout::~CameraLayout() {
    VArchiver::deleteHeld(worldObject);
    if (VArchiver::freedByDiscard(stations)) stations = nullptr;
    if (VArchiver::freedByDiscard(restrictionPlanes)) restrictionPlanes = nullptr;
    if (stations) {
        // Each station would otherwise tell the marks of its photograph,
        // which the project deletes on its own.
        for (VObject* s : *stations) {
            auto* station = static_cast<CameraStation*>(s);
            if (!station || VArchiver::freedByDiscard(station)) continue;
            station->SetNotifyMarksOnDelete(0);
        }
        // Runs from the last index down, so that the indexes still to come stay valid even if an
        // item leaves the collection while it is deleted.
        for (int i = stations->count() - 1; i >= 0; --i) VArchiver::deleteHeld(stations->idAt(i));
        delete stations;
    }
    if (restrictionPlanes) {
        for (int i = restrictionPlanes->count() - 1; i >= 0; --i)
            VArchiver::deleteHeld(restrictionPlanes->idAt(i));
        delete restrictionPlanes;
    }
    VArchiver::deleteHeld(description);
}

CameraStation* CameraLayout::GetStation(int index) const {
    if (!stations) return nullptr;
    return static_cast<CameraStation*>(stations->idAt(index));
}

// A collection made here gets the agent at once, while those made by the constructor have none
// until SetChangeAgent runs.
void CameraLayout::AddStation(CameraStation* station) {
    if (!stations) stations = new ChangableCollection(changeAgent);
    stations->add(station);
}

void CameraLayout::RemoveStation(CameraStation* station) {
    if (stations) stations->removeSame(station);
}

CameraStation* CameraLayout::NewStation(Camera* newCamera) {
    Point3DRandom position(RandomVariable(1.0), RandomVariable(1.0), RandomVariable(1.0));
    auto* station = new CameraStation(position, Point3DDouble(0.0, 0.0, 0.0),
                                      stationAngleDeviations, newCamera, changeAgent);
    AddStation(station);
    return station;
}

void CameraLayout::SetStationDeviations(const Point3DDouble& position,
                                        const Point3DDouble& angles) {
    stationPositionDeviations = position;
    stationAngleDeviations = angles;
}

// The previous camera is neither deleted nor told, since the layout does not own it. Notify comes
// last, so that listeners find the new camera in place.
void CameraLayout::SetCamera(Camera* newCamera) {
    camera = newCamera;
    if (camera) camera->SetChangeAgent(changeAgent);
    registration.Notify(this);
}

void CameraLayout::SetWorldObject(WorldObject* object) {
    // Setting the object already held must not delete it, or worldObject would point at freed
    // memory.
    if (object != worldObject) delete worldObject;
    worldObject = object;
    registration.Notify(this);
}

void CameraLayout::SetChangeAgent(ChangeAgent* agent) {
    changeAgent = agent;
    if (camera) camera->SetChangeAgent(agent);
    if (stations) stations->SetChangeAgent(agent);
    if (restrictionPlanes) restrictionPlanes->SetChangeAgent(agent);
    if (stations)
        for (VObject* s : *stations)
            if (s) static_cast<CameraStation*>(s)->SetChangeAgent(agent);
    if (restrictionPlanes)
        for (VObject* p : *restrictionPlanes)
            if (p) static_cast<RestrictionPlane*>(p)->SetChangeAgent(agent);
}

// Without a world object or shape, the box starts as a default Extents and grows by the stations
// alone.
Extents CameraLayout::GetExtents() const {
    Extents extents;
    if (worldObject && worldObject->GetShape()) extents = worldObject->GetShape()->GetExtents();
    if (stations)
        for (VObject* s : *stations)
            if (s) extents.Add(static_cast<CameraStation*>(s)->GetPosition());
    return extents;
}

VString* CameraLayout::ReadDescriptionPreview(VArchiver& archive) {
    return ReadArchiveDescription(archive, "CameraLayout", 1.1, description, kVersion);
}

void CameraLayout::AddRestrictionPlane(RestrictionPlane* plane) {
    if (!restrictionPlanes) restrictionPlanes = new ChangableCollection(changeAgent);
    restrictionPlanes->add(plane);
}

void CameraLayout::RemoveRestrictionPlane(RestrictionPlane* plane) {
    if (restrictionPlanes) restrictionPlanes->removeSame(plane);
}

// Half of each size is taken against the normal: a size of (4, 6, 8) and the normal (0, 0, 1) give
// z = 8 * 1 / -2 = -4. Without a world object or shape the size is zero and the plane starts at
// the origin.
RestrictionPlane* CameraLayout::NewRestrictionPlane(const Point3DDouble& normal) {
    Point3DDouble size(0.0, 0.0, 0.0);
    if (worldObject && worldObject->GetShape()) size = worldObject->GetShape()->GetExtents().Size();
    // The face of a box of that size centred on the origin opposite the normal.
    Point3DDouble point(size.x() * normal.x() / -2.0, size.y() * normal.y() / -2.0,
                        size.z() * normal.z() / -2.0);
    auto* plane = new RestrictionPlane(point, normal, changeAgent, this);
    // The constraint reads the normal from the plane, so the plane is built first with the
    // unchecked point and then given the settled one.
    ConstrainPlanePoint(point, plane);
    plane->SetPoint(point);
    AddRestrictionPlane(plane);
    return plane;
}

// Changes point in place and returns 1 in every case, so the return value does not tell whether
// the point was moved.
int CameraLayout::ConstrainPlanePoint(Point3DDouble& point, const RestrictionPlane* plane) const {
    if (!restrictionPlanes || !plane) return 1;
    const Point3DDouble normal = plane->GetNormal();
    for (VObject* m : *restrictionPlanes) {
        auto* other = static_cast<RestrictionPlane*>(m);
        if (!other) continue;
        const Point3DDouble n = other->GetNormal();
        bool differs = n.x() != normal.x() || n.y() != normal.y() || n.z() != normal.z();
        // The cast cuts towards zero, so a plane counts only if the dot product reaches 1 or -1.
        // For unit normals that differ, this leaves the opposite ones: with (0, 0, 1), a normal of
        // (0, 0.6, -0.8) gives -0.8, cut to 0, and is skipped, while (0, 0, -1) gives -1 and is
        // used.
        if (!differs || static_cast<int>(Dot(n, normal)) == 0) continue;
        const Point3DDouble p = other->GetPoint();
        // A ceiling at z = 10 with normal (0, 0, -1) and a proposed z = 12 give -12 + 10 = -2, so
        // the point is replaced by the ceiling's whole point, x and y included.
        if (Dot(n, point) - Dot(n, p) < 0.0) point = p;
        // The first facing plane decides, even when it left the point alone.
        break;
    }
    return 1;
}

void CameraLayout::ApplyRestrictions() {
    if (!stations || !restrictionPlanes) return;
    // Positions are read afresh for each plane, so a later plane starts from where the earlier
    // ones left the stations.
    for (VObject* m : *restrictionPlanes) {
        auto* plane = static_cast<RestrictionPlane*>(m);
        if (!plane) continue;
        const Point3DDouble n = plane->GetNormal();
        const Point3DDouble p = plane->GetPoint();
        for (VObject* s : *stations) {
            auto* station = static_cast<CameraStation*>(s);
            if (!station) continue;
            Point3DRandom position = station->GetPosition();
            Point3DDouble sp(position.x().Value(), position.y().Value(), position.z().Value());
            // For a unit normal this is the signed distance from the plane. A station at z = -2
            // under a plane at z = 0 facing up gives -2, so the shift is 2 and the station ends at
            // z = 0.
            double behind = Dot(n, sp) - Dot(n, p);
            // Stations on the plane or in front of it are not set at all; the negated test skips a
            // NaN distance as well.
            if (!(behind < 0.0)) continue;
            double shift = -behind;
            position.x().Value() += n.x() * shift;
            position.y().Value() += n.y() * shift;
            position.z().Value() += n.z() * shift;
            station->SetPosition(position, 1);
        }
    }
}

int CameraLayout::CheckIntegrity(Project* project, VOrdCollect* messages, int pass) {
    int result = 1;
    if (!CheckCollectionCount(stations, messages, pass, 785, 787)) result = 0;
    if (!CheckCollectionCount(restrictionPlanes, messages, pass, 788, 789)) result = 0;
    // Only this project's stations: another project's live stations (a
    // copy, a preview) are never taken in.
    VOrdCollect live;
    if (project) project->GetMembers().Stations(live);
    // Pass 3 alone rebuilds the collection, when its count differs from that of the project's
    // stations, and it reports the new count.
    if (pass == 3) {
        int have = stations ? stations->count() : 0;
        if (live.count() != have) {
            if (!stations) stations = new ChangableCollection();
            stations->CopyFrom(live);
            AppendReportLine(messages, 790, stations->count());
        }
    }
    // The loop runs over the project's stations rather than the collection, so a station missing
    // from the collection is checked too. A failure turns the result to 0 but does not end the
    // loop.
    for (VObject* s : live)
        if (!static_cast<CameraStation*>(s)->CheckIntegrity(project, messages, pass)) result = 0;
    return result;
}

// The version goes first because getFrom decides by it which items follow. The order here must
// stay the one getFrom reads.
void CameraLayout::putTo(VArchiver& archive) {
    archive.putDouble(kVersion);
    archive.putObject(description);
    archive.putObject(camera);
    archive.putObject(stations);
    archive.putObject(worldObject);
    archive.putObject(restrictionPlanes);
}

// The description is stored only after version 1.0, and the world object in each accepted version
// but 1.3.
void CameraLayout::getFrom(VArchiver& archive) {
    double version = CheckStoredVersion(archive, &CameraLayoutCls, 1.0, 1.4);
    if (version > 1.0) archive.getObject(description);
    // Each member is replaced only once its record is read: a read that
    // throws leaves the layout whole.
    camera = ReadReference<Camera>(archive, CameraCls);
    ChangableCollection* readStations = ReadOwnedCollection(archive, CameraStationCls);
    delete stations;
    stations = readStations;
    if (version != 1.3) {
        auto* readWorld = ReadOwned<WorldObject>(archive, WorldObjectCls);
        delete worldObject;
        worldObject = readWorld;
    }
    ChangableCollection* readPlanes = ReadOwnedCollection(archive, RestrictionPlaneCls);
    delete restrictionPlanes;
    restrictionPlanes = readPlanes;
    // The planes get their pointer to this layout here, after the collection has been taken over.
    if (restrictionPlanes)
        for (VObject* p : *restrictionPlanes)
            if (p) static_cast<RestrictionPlane*>(p)->SetCameraLayout(this);
}
