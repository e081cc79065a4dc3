#pragma once

// One image of the project: the image file, the camera that took it, the
// camera station it was taken from, the user's processing settings and every
// measurement made on it (marked points, epipolar marks, surface marks,
// cylinder marks and fiducial marks, all owned). The conversions between
// pixels, photo coordinates (millimetres from the principal point, y up) and
// rays are here too. Every live photograph is on a registry.
//
// The photograph keeps the image size itself: a file that is missing or no
// image leaves the stored size in force.

#include "numerics/matrix_double.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_object.h"
#include "platform/views/v_string.h"
#include "services/changable_collection.h"
#include "services/registration.h"
#include "model/live_registry.h"

#include <memory>

class Camera;
class CameraStation;
class ChangeAgent;
class ChangeRecord;
class Cylinder;
class CylinderMark;
class Fiducial;
class FiducialPoint;
class Image;
class MarkedPoint;
class ObjectPoint;
class PhotoPoint;
class Project;
class VOrdCollect;

class Photograph : public VObject {
    VANTREL_CLASS(Photograph)
  public:
    Photograph();
    explicit Photograph(const char* path);
    Photograph(const Photograph&) = delete;
    Photograph& operator=(const Photograph&) = delete;
    // Detaches station and camera, deletes every mark, the image object and
    // the transform matrices.
    ~Photograph() override;

    int Free();
    // Another photograph with the same file path (case-sensitive).
    bool isEqual(const VObject* other) const override;
    int GetNumber() const { return number; }
    void SetNumber(int n) { number = n; }
    static void AllPhotographs(VOrdCollect& out);
    static const LiveRegistry& Registry();
    // Where it stands on that registry.
    const RegistrySlot& RegistryPlace() const { return registryPlace; }

    // Image file and size.
    const VString& GetFileName() const;
    void SetFileName(const char* path);
    // The image object, made on first use; null without a file name. A
    // PhotoCD file gets the resolution of the stored size.
    Image* GetImage();
    // Adopts the image object (the photograph deletes it) and takes its size.
    void SetImage(Image* image);
    bool IsPhotoCD();
    void SetImageSize(int width, int height) {
        imageW = width;
        imageH = height;
    }
    void GetImageSize(int& width, int& height) const {
        width = imageW;
        height = imageH;
    }

    // Camera.
    Camera* GetCamera() const { return camera; }
    int HasFiducials() const;
    // Moves the fiducial marks to the new camera's matching fiducials (by key
    // when byKey, else by position). A new camera that lacks a fiducial the
    // marks need is refused: 0, and every link stays as it was.
    int SetCamera(Camera* newCamera, int byKey);
    int CanUseCamera(Camera* newCamera, Camera* oldCamera) const;

    // Camera station.
    CameraStation* GetCameraStation() const { return cameraStation; }
    void SetCameraStation(CameraStation* station, int notifyMarks);
    bool IsUsable();

    // Processing settings. The numbers are written into project files; the
    // getters give what was stored, also a number that a damaged file held.
    enum Use { kNotUsed = 0, kUseAndAdjust = 1, kUseWithoutAdjusting = 2 };
    enum OrientationState { kNotOriented = 0, kWeaklyOriented = 1, kWellOriented = 2 };
    // The bits of the inverse camera processing: on, and what it solves for.
    enum InverseFlag {
        kInverseOn = 1,
        kSolveFocal = 2,
        kSolvePrincipalPoint = 4,
        kSolveAspect = 8
    };
    int GetUse() const { return use; }
    void SetUse(Use value);
    int GetOrientationState() const { return orientationState; }
    void SetOrientationState(OrientationState s) { orientationState = s; }
    // A set of InverseFlag bits.
    int GetInverseFlags() const { return inverseFlags; }
    void SetInverseFlags(int f) { inverseFlags = f; }
    int GetQuality() const { return quality; }
    void SetQuality(int q) { quality = q; }
    void GetOffset2D(Point2DDouble& out) const { out = offset2D; }
    void SetOffset2D(const Point2DDouble& p) { offset2D = p; }
    void GetTextureFactors(Point2DDouble& out) const { GetOffset2D(out); }
    void SetTextureFactors(const Point2DDouble& p) { SetOffset2D(p); }
    double GetMarkingPrecision() const { return markingPrecision; }
    void SetMarkingPrecision(double p) { markingPrecision = p; }

    // Marks.
    ChangableCollection* GetMarkedPoints() { return &markedPoints; }
    ChangableCollection* GetEpipolarMarks() { return &epipolarMarks; }
    ChangableCollection* GetSurfaceMarks() { return &surfaceMarks; }
    ChangableCollection* GetCylinderMarks() { return &cylinderMarks; }
    ChangableCollection* GetFiducialMarks() const { return fiducialMarks.get(); }
    Registration& GetRegistration() { return registration; }
    // The photograph takes the new mark, giving it the photograph and the
    // change agent: the mark is deleted with the photograph, or once its
    // removal can no longer be undone.
    void AddMarkedPoint(MarkedPoint* mark);
    void AddEpipolarMark(MarkedPoint* mark);
    void AddSurfaceMark(MarkedPoint* mark);
    // The same, unless the photograph holds that cylinder mark already.
    void AddCylinderMark(CylinderMark* mark);
    CylinderMark* FindCylinderMark(Cylinder* cylinder) const;
    int RemoveCylinderMark(Cylinder* cylinder);
    void ReplaceCylinder(Cylinder* oldCylinder, Cylinder* newCylinder);
    // A new fiducial mark at the pixel position, with the marking precision
    // as standard deviation (negative: fixed).
    FiducialPoint* AddFiducialMark(const Point2DDouble& position, Fiducial* fiducial);
    FiducialPoint* NewMarkPosition(const Point2DDouble& position, Fiducial* fiducial) {
        return AddFiducialMark(position, fiducial);
    }
    void AttachFiducialMark(FiducialPoint* mark, int notify);
    void RemovePhotoPoint(PhotoPoint* point);
    int FiducialMarkCount() const;
    int IsFiducialMarked(const Fiducial* fiducial) const;
    // A new list (the caller deletes it) of the marked, epipolar and surface
    // marks.
    VOrdCollect* AllMarks();
    // Whether one of the mark lists holds `mark`, without building the list.
    bool ListsMark(const VObject* mark) const;
    void ReplaceObjectPoint(ObjectPoint* oldPoint, ObjectPoint* newPoint);
    MarkedPoint* NearestMarkedPoint(const Point2DDouble& position, double& distance);
    MarkedPoint* FindNearestMark(const Point2DDouble& position, double& distance) {
        return NearestMarkedPoint(position, distance);
    }
    // Image coverage of the marks in percent; 0 when nothing to measure.
    int MarkedPointRange(VOrdCollect* filter);
    void CountMarkedPoints(int& referenced, int& control, int& fiducialMarkCount, int& ready);
    int SharedPointCount(Photograph* other);
    int MarkPassesFilter(MarkedPoint* mark, VOrdCollect* filter);

    // Notices to the marks.
    void InvalidateMarkRays();
    void ClearMarkCoordinates();
    void FiducialsChanged(int notify);

    // Undo.
    void SetChangeAgent(ChangeAgent* agent);
    ChangeAgent* GetChangeAgent() const { return changeAgent; }
    void RecordStationAssignment();
    void ApplyChange(ChangeRecord* record);
    void ReleaseChange(ChangeRecord* record);
    int CanMergeChange(ChangeRecord* newRecord, ChangeRecord* pending);
    void CollectionUndone(ChangableCollection* collection, VObject* member);

    // Geometry. Conversions take a point in and out and answer 1, or 0 when
    // they cannot convert (the point is then not to be used).
    int PixelScale(double& sx, double& sy) const;
    int MakeFiducialTransform();
    int UpdateFiducialTransform() { return MakeFiducialTransform(); }
    // Pixels to photo coordinates (millimetres from the principal point).
    int ImageToPhotoByFiducials(Point2DRandom& p);
    // Photo coordinates to pixels.
    int ImageToPhotoByFormat(Point2DRandom& p);
    int PhotoToImageByFormat(Point2DRandom& p) { return ImageToPhotoByFormat(p); }
    // Pixels to the fiducial frame only.
    int ImageToFiducialFrame(Point2DRandom& p);
    int MapThroughFiducials(Point2DRandom& p) { return ImageToFiducialFrame(p); }
    int FiducialTestPasses();
    int FiducialTransformReady() { return FiducialTestPasses(); }
    // The ray of a measured photo point (millimetres), with lens distortion:
    // the point becomes the ideal position in metres, origin the station
    // position, direction R^T (xi, yi, -f), not normalised.
    void ProjectPoint(Point2DRandom& photoPoint, Point3DRandom& origin, Point3DRandom& direction);
    // The object point one focal length along the ray, without distortion.
    void PhotoPointToRay(Point3DDouble& out, const Point2DDouble& photoPoint);
    int FiducialTransformValid() const { return fiducialTransformValid; }
    const MatrixDouble* GetImagePhotoRot() const { return imagePhotoRot.get(); }
    const MatrixDouble* GetImagePhotoTrans() const { return imagePhotoTrans.get(); }

    int CheckIntegrity(Project* project, VOrdCollect* messages, int pass, int& deleteMe);

    // The station is being destroyed: it is dropped without an undo record,
    // which could only hand a deleted station back.
    void StationDestroyed(CameraStation* station, int notifyMarks);

    using VObject::getFrom;
    // Version 2.1 written, 1.0 to 2.1 read.
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    RegistrySlot registryPlace;
    void Adopt(ChangableCollection& collection, MarkedPoint* mark);
    void EnsureFiducialMarks();
    void DeleteImage();
    // Makes the image object on the file when there is none.
    void OpenImage();
    void ResetFiducialTransform();
    int FiducialMarksSpread();
    int AffineFromFiducials();
    int SimilarityFromTwoFiducials();
    int InvertFiducialTransform();
    int CheckCameraBackPointer(VOrdCollect* messages, int pass);
    int CheckMarkBackPointer(VOrdCollect* messages, int pass);
    void LinkOldFiducialMark(Fiducial* fiducial, bool upperHalf);

    int inverseFlags = 0;
    int use = 1;
    int quality = 0;
    Point2DDouble offset2D{0.0, 0.0};
    ChangableCollection cylinderMarks;
    ChangableCollection surfaceMarks;
    ChangableCollection epipolarMarks;
    int number = 0;
    Camera* camera = nullptr;
    int imageH = 0;
    int imageW = 0;
    std::unique_ptr<MatrixDouble> photoImageTrans;
    std::unique_ptr<MatrixDouble> imagePhotoTrans;
    std::unique_ptr<MatrixDouble> photoImageRot;
    std::unique_ptr<MatrixDouble> imagePhotoRot;
    int fiducialTransformValid = 0;
    std::unique_ptr<ChangableCollection> fiducialMarks;
    int orientationState = 2;
    double markingPrecision = 0.0;
    std::unique_ptr<VString> fileName;
    Image* image = nullptr;
    ChangeAgent* changeAgent = nullptr;
    Registration registration;
    ChangableCollection markedPoints;
    CameraStation* cameraStation = nullptr;
};

VANTREL_CLASS_RECORD(Photograph);
