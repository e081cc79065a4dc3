#pragma once

// The project's holder of camera stations: every station of the project
// (those of photographs and planned ones) lives in its collection. It also
// keeps the default camera, the standard deviations given to new stations,
// the world object (the shape of the measured object) and the restriction
// planes that keep planned stations on one side of a plane.

#include "numerics/extents.h"
#include "numerics/point_3d_double.h"
#include "platform/views/v_string.h"
#include "services/changable_collection.h"
#include "services/registration.h"

class Camera;
class CameraStation;
class ChangeAgent;
class Project;
class RestrictionPlane;
class VArchiver;
class VOrdCollect;
class WorldObject;

class CameraLayout : public VObject {
    VANTREL_CLASS(CameraLayout)
  public:
    static constexpr double kVersion = 1.4;

    CameraLayout();
    CameraLayout(const CameraLayout&) = delete;
    CameraLayout& operator=(const CameraLayout&) = delete;
    // Deletes the world object, the stations and the planes; not the camera.
    ~CameraLayout() override;

    // Stations.
    ChangableCollection* GetStations() const { return stations; }
    // The station at the 0-based index, null past the end or without stations.
    CameraStation* GetStation(int index) const;
    void AddStation(CameraStation* station);
    void RemoveStation(CameraStation* station);
    // A new station of the camera at (1, 1, 1) looking at the origin, with
    // the layout's angle deviations and agent, appended and returned.
    CameraStation* NewStation(Camera* camera);
    void SetStationDeviations(const Point3DDouble& position, const Point3DDouble& angles);
    void SetReferencePoints(const Point3DDouble& position, const Point3DDouble& angles) {
        SetStationDeviations(position, angles);
    }

    // The default camera (not owned).
    void SetCamera(Camera* newCamera);
    Camera* GetCamera() const { return camera; }

    // The world object (owned); the previous one is deleted.
    void SetWorldObject(WorldObject* object);
    WorldObject* GetWorldObject() const { return worldObject; }

    void SetChangeAgent(ChangeAgent* agent);
    ChangeAgent* GetChangeAgent() const { return changeAgent; }
    Registration* GetRegistration() { return &registration; }
    VString* GetDescription() const { return description; }

    // The world object's box grown by every station position.
    Extents GetExtents() const;
    void GetExtents(Extents& out) const { out = GetExtents(); }

    // The description of a layout file, read without reading the layout
    // (null when the file holds no layout or an old one without it).
    VString* ReadDescriptionPreview(VArchiver& archive);
    VString* ReadHead(VArchiver& archive) { return ReadDescriptionPreview(archive); }

    // Restriction planes (owned).
    ChangableCollection* GetRestrictionPlanes() const { return restrictionPlanes; }
    ChangableCollection* GetRestrictions() const { return restrictionPlanes; }
    void AddRestrictionPlane(RestrictionPlane* plane);
    void RemoveRestrictionPlane(RestrictionPlane* plane);
    void RemoveRestriction(RestrictionPlane* plane) { RemoveRestrictionPlane(plane); }
    // A new plane facing `normal`, placed against the world object.
    RestrictionPlane* NewRestrictionPlane(const Point3DDouble& normal);
    // Keeps a proposed point of `plane` from passing the plane facing it.
    int ConstrainPlanePoint(Point3DDouble& point, const RestrictionPlane* plane) const;
    // Moves every station that stands behind a plane onto it.
    void ApplyRestrictions();
    void FitStationsToRestrictions() { ApplyRestrictions(); }

    int CheckIntegrity(Project* project, VOrdCollect* messages, int pass);

    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    VString* description;
    Point3DDouble stationAngleDeviations;
    Point3DDouble stationPositionDeviations;
    Camera* camera = nullptr;
    ChangeAgent* changeAgent = nullptr;
    Registration registration;
    ChangableCollection* stations;
    ChangableCollection* restrictionPlanes;
    WorldObject* worldObject = nullptr;
};

VANTREL_CLASS_RECORD(CameraLayout);
