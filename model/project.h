#pragma once

// The root of the data model: the photographs, cameras, camera layout, the
// three collections of object points, features, materials, object names,
// length unit and coordinate transforms of one project. Every other part of
// the program reaches the model through it. One is the open project of the
// main view; others live as processing copies, previews and camera files'
// readers, so nothing here is global.

#include "model/photo_collection.h"
#include "numerics/extents.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "services/changable_collection.h"
#include "services/registration.h"
#include "services/units.h"

#include <memory>
#include <string>
#include <vector>

class Affine;
class Affine3Point;
class BasicAffine;
class Camera;
class CameraLayout;
class ChangeAgent;
class Feature;
class FeatureCollection;
class Material;
class ObjectName;
class ObjectPoint;
class Photograph;
class ProjectMembers;
class VArchiver;

class Project : public VObject {
    VANTREL_CLASS(Project)
  public:
    // The stored version this program writes; files of 1.0 to 2.4 are read.
    static constexpr double kVersion = 2.4;

    // An empty project: one default object name and material, empty
    // collections, a new camera layout, metres, approximate size 1.0.
    Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;
    ~Project() override;

    // Members.
    CameraLayout* GetCameraLayout() const { return cameraLayout.get(); }
    // Deletes the current layout, stores this one and gives it the agent.
    void SetCameraLayout(CameraLayout* layout);
    PhotoCollection* GetPhotoCollection() { return &photoCollection; }
    ChangableCollection* GetObjectPoints() { return &objectPoints; }
    ChangableCollection* GetEpipolarPoints() { return &epipolarPoints; }
    ChangableCollection* GetSurfacePoints() { return &surfacePoints; }
    FeatureCollection* GetFeatures() const { return features.get(); }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }
    // Hands the agent to every member that records changes.
    void SetChangeAgent(ChangeAgent* agent);
    Registration* GetRegistration() { return &registration; }
    VString* GetDescription() const { return description.get(); }
    void SetDescription(const char* text);

    int IsProcessed() const { return processed; }
    // Stores the flag; with updatePoints the ordinary points follow it
    // (state 2 points processed), and the stations always do (oriented when
    // their photograph has state 2).
    void SetProcessed(int flag, int updatePoints);
    int GetControlFrameFlag() const { return controlFrameFlag; }
    void SetControlFrameFlag(int flag) { controlFrameFlag = flag; }
    int GetReservedFlag() const { return reservedFlag; }

    // Ids: point ids are never reused (the first is 1).
    int NextPointId() { return ++lastPointId; }
    void SetLastPointId(int id) { lastPointId = id; }
    int GetLastPointId() const { return lastPointId; }
    int NextCylinderId() { return nextCylinderId++; }
    int NextCylinderNumber() { return NextCylinderId(); }
    int GetNextCylinderId() const { return nextCylinderId; }
    int NextBackupNumber() { return nextBackupNumber++; }
    int GetNextBackupNumber() const { return nextBackupNumber; }

    // Units, size, transforms.
    Units GetUnits() const { return units; }
    void GetUnits(Units& out) const { out = units; }
    // Stores a copy and notifies the project's observers.
    void SetUnits(const Units& newUnits);
    double GetApproximateSize() const { return approximateSize; }
    void SetApproximateSize(double size) { approximateSize = size; }
    Affine* GetAxesTransform() const { return affineAxesTransform.get(); }
    // Takes the transform, deleting the one it replaces, gives it the agent
    // and notifies the project's observers.
    void SetAxesTransform(Affine* transform);
    Affine3Point* GetAffine3PointTransform() const { return affine3PointTransform; }
    void SetAffine3PointTransform(Affine3Point* transform);

    // Materials and object names.
    Material* GetCurrentMaterial() const { return currentMaterial; }
    void SetCurrentMaterial(Material* material) { currentMaterial = material; }
    ObjectName* GetCurrentObjectName() const { return currentObjectName; }
    void SetCurrentObjectName(ObjectName* name) { currentObjectName = name; }
    // The lists, given a default member first when they are empty.
    VOrdCollect* GetMaterials();
    VOrdCollect* GetObjectNames();
    void ReplaceMaterial(Material* oldMaterial, Material* newMaterial);
    void ReplaceObjectName(ObjectName* oldName, ObjectName* newName);
    // Appends the features and then the points whose object name is `name`.
    void CollectObjectNameUsers(ObjectName* name, VOrdCollect* points, VOrdCollect* features);
    void CollectNameUsers(ObjectName* name, VOrdCollect* points, VOrdCollect* featureList) {
        CollectObjectNameUsers(name, points, featureList);
    }

    // Points.
    // The point with this id in the ordinary, epipolar and then surface
    // points; null for ids below 1 or when none has it.
    ObjectPoint* FindObjectPoint(int id) const;
    // A new list of the ordinary, epipolar and surface points (the caller
    // deletes the list, not the points).
    VOrdCollect* AllObjectPoints() const;

    // Cameras.
    // The project cameras, the list made on first use.
    VOrdCollect* GetCameras();
    // The list as it is (null until made).
    VOrdCollect* GetCameraList() const { return projCameras.get(); }
    Camera* GetDefaultCamera() const;
    int SetDefaultCamera(Camera* camera);
    // 0 for null or a camera already listed; else appends it with the agent.
    int AddProjectCamera(Camera* camera);
    int AddCamera(Camera* camera) { return AddProjectCamera(camera); }
    // 0 when a station uses it or it is the default camera; not deleted.
    int RemoveProjectCamera(Camera* camera);
    // Puts the replacement at every user of orig; orig then belongs to the
    // caller. 0 when orig is not a project camera.
    int ReplaceProjectCamera(Camera* orig, Camera* replacement);
    // A new list of the stations using the camera, or null when none does.
    VOrdCollect* StationsUsingCamera(Camera* camera) const;
    // The names of the project cameras in order (none without a list).
    std::vector<std::string> CameraNames() const;

    // Every cylinder suspends refitting (0) or resumes and refits at once
    // (1); fits that fail during a resume are reported once for all.
    void UpdateCylinders(int resume);
    // Use states: weak (1) or unused (0) points and photographs become good.
    void PromoteWeakToGood() { PromoteStateToGood(1); }
    void PromoteUnusedToGood() { PromoteStateToGood(0); }
    void PromoteStateToGood(int from);
    // Photographs without a camera, marked "Do not use", or whose fiducial
    // transform cannot be formed, get state 0.
    void MarkUnusablePhotos();

    // Transforms, extents, statistics and the station listing.
    // The transform in force or null.
    BasicAffine* GetActiveTransform() const;
    // Every point with a position (control position or approximation),
    // converted by the transform when one is given. Points without one are
    // left out.
    Extents ComputeExtents(BasicAffine* transform) const;
    void ComputeExtents(Extents& out, BasicAffine* transform) const {
        out = ComputeExtents(transform);
    }
    // The largest magnitude of any station coordinate.
    double MaxStationCoordinate() const;
    int CountPointsOfKind() const;
    int CountKind4Points() const;
    int HasFlaggedPoints() const;
    void CountSolvedPoints(int& processedCount, int& approximated) const;
    int CountFiducialPhotosNotReady();
    void PointsPerPhotoStatistics(int& min, int& max, int& average);
    void GoodPointsPerPhoto(int& min, int& max, int& average) {
        PointsPerPhotoStatistics(min, max, average);
    }
    void FiducialStatistics(int& min, int& max, int& average);
    // The point's largest ray angle in degrees; its largest miss distance in
    // percent of the approximate size (-1 when none). The flag, when given,
    // tells whether a pair of rays failed.
    double AuditValue(ObjectPoint* point, int* problem = nullptr) const;
    double AuditPercent(ObjectPoint* point, int* problem = nullptr) const;
    // Writes the camera-station text file. Returns 1 when written, 0 when no
    // file was left behind (invalid transform, failed station conversion, a
    // write failure). Throws CFileException when the file cannot be created.
    int WriteStationListing(const char* path);
    int WriteCameraStations(const char* path) { return WriteStationListing(path); }

    // The project file.
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
    // The description of a project file, read without reading the project.
    VString* ReadDescriptionPreview(VArchiver& archive);
    // A complete independent copy through a temporary archive file (null
    // when no temporary file can be made). The copy has no change agent.
    Project* DeepCopy(Project* into = nullptr) const;

    // The consistency check: repair 0 runs pass 0, otherwise passes 1 to 4.
    int CheckIntegrity(VOrdCollect* messages, int repair);
    int CheckPass(VOrdCollect* messages, int pass);
    // The objects that belong to the project: one walk serves a whole
    // check pass; outside one each call walks afresh.
    const ProjectMembers& GetMembers();

  private:
    void ReadOldPointCollection(VArchiver& archive);
    void RebuildOldProjectCameras();
    void ConvertVersion20ObjectNames(VObject* currentName);
    // Drops the version 2.0 name strings of every feature and point; true
    // when there were any.
    // Clears every stored name string; those that no converted name took
    // are handed to the caller, which deletes them once the read succeeded.
    bool ForgetStoredNameStrings(std::vector<VObject*>& orphans);
    void OrientOldSurfaceElements();
    int CheckObjectPoints(VOrdCollect* messages, int pass);
    int CheckProjectCameras(VOrdCollect* messages, int pass);
    int CheckMarks(VOrdCollect* messages, int pass);

    // Members in the order of the stored class.
    int nextBackupNumber = 1;
    double approximateSize = 1.0;
    VOrdCollect objectNames;
    VOrdCollect materials;
    Material* currentMaterial = nullptr;
    ObjectName* currentObjectName = nullptr;
    int nextCylinderId = 1;
    ChangableCollection surfacePoints;
    ChangableCollection epipolarPoints;
    int controlFrameFlag = 0;
    std::unique_ptr<VOrdCollect> projCameras;
    int reservedFlag = 0;
    Affine3Point* affine3PointTransform = nullptr;
    int lastPointId = 0;
    Registration registration;
    std::unique_ptr<Affine> affineAxesTransform;
    Units units;
    int processed = 0;
    std::unique_ptr<VString> description;
    PhotoCollection photoCollection;
    ChangableCollection objectPoints;
    std::unique_ptr<FeatureCollection> features;
    ChangeAgent* changeAgent = nullptr;
    std::unique_ptr<CameraLayout> cameraLayout;

    std::unique_ptr<ProjectMembers> members;
    bool inCheckPass = false;
};

VANTREL_CLASS_RECORD(Project);
