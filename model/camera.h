#pragma once

// The interior geometry of the camera that took one or more photographs:
// focal length, format size, principal point, pixel aspect ratio and four
// lens-distortion coefficients, each a random variable so that the bundle
// adjustment can calibrate them; its name, template type, calibration flag
// and, for film cameras, its fiducials. Lengths are stored in metres, the
// distortion coefficients in their millimetre form; every accessor of them
// takes inMillimetres (1: millimetres and millimetre form, 0: metres and
// metre form). Every live camera is on a registry in creation order.
//
// Lens distortion on photo millimetres (x, y) from the principal point:
//   dx = x (K1 r^2 + K2 r^4) + P1 (r^2 + 2 x^2) + 2 P2 x y
//   dy = y (K1 r^2 + K2 r^4) + P2 (r^2 + 2 y^2) + 2 P1 x y
// measured points are corrected by adding, projected points distorted by
// subtracting once.

#include "numerics/point_2d_random.h"
#include "numerics/random_variable.h"
#include "numerics/vector_random.h"
#include "platform/views/v_object.h"
#include "platform/views/v_string.h"
#include "services/registration.h"
#include "model/live_registry.h"

#include <array>
#include <memory>

class ChangeAgent;
class ChangeRecord;
class Fiducial;
class Photograph;
class Project;
class VOrdCollect;

class Camera : public VObject {
    VANTREL_CLASS(Camera)
  public:
    // Template types (0..7).
    enum Type {
        kTwoFiducials = 0,
        kFourFiducials = 1,
        kUserFiducials = 2,
        kFilmNoFiducials = 3,
        kDigital = 4,
        kVideo = 5,
        kUserFiducials2 = 6,
        kFilmNoFiducials2 = 7,
    };

    // Focal length 50 mm, format 35 x 24 mm, principal point 17.5 x 12 mm,
    // pixel aspect 1.0 (variance 1e-4), no fiducials.
    Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;
    // Deletes the distortion vector, the fiducials and the photographs list
    // object (not the photographs).
    ~Camera() override;

    static void AllCameras(VOrdCollect& out);
    static const LiveRegistry& Registry();
    // Where it stands on that registry.
    const RegistrySlot& RegistryPlace() const { return registryPlace; }

    // Makes this camera equal to the other (values, name, flags, type,
    // fiducials). The fiducial objects that exist are kept and take the
    // other's values, only the difference is added or removed, so that
    // fiducial marks on photographs never point at a deleted fiducial.
    void CopyFrom(const Camera& other);

    // Readers.
    void GetFocalLength(RandomVariable& out, int inMillimetres) const;
    void GetFormatSize(Point2DRandom& out, int inMillimetres) const;
    void GetPrincipalPoint(Point2DRandom& out, int inMillimetres) const;
    void GetLensDistortion(VectorRandom& out, int inMillimetres) const;
    void GetPixelAspect(RandomVariable& out) const { out = pixelAspect; }
    void GetName(VString& out) const { out = name; }
    const VString& GetName() const { return name; }
    VOrdCollect* GetFiducials() const { return fiducials.get(); }
    VOrdCollect* GetPhotographs() const { return photographs.get(); }
    int HasFiducials() const { return hasFiducials; }
    int IsCalibrated() const { return calibrated; }
    int GetCameraType() const { return cameraType; }
    int IsFilmWithoutFiducials() const { return filmWithoutFiducials; }
    void GetLegacyImageSize(int& width, int& height) const {
        width = legacyImageWidth;
        height = legacyImageHeight;
    }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }
    Registration& GetRegistration() { return registration; }

    // Editors. The first three snapshot the camera for undo and refresh the
    // photographs' marks, then notify the observers.
    void SetFocalLength(const RandomVariable& f, int inMillimetres);
    void SetFormatSize(const Point2DRandom& size, int inMillimetres);
    void SetPrincipalPoint(const Point2DRandom& pp, int inMillimetres);
    void SetLensDistortion(const VectorRandom& k, int inMillimetres);
    void SetPixelAspect(const RandomVariable& a) { pixelAspect = a; }
    void SetName(const VString& n) { name = n; }
    void SetCalibrated(int v) { calibrated = v; }
    void SetCameraType(int v) { cameraType = v; }
    void SetFilmWithoutFiducials(int v) { filmWithoutFiducials = v; }
    // 0 deletes the fiducials and the list.
    void SetHasFiducials(int v);
    void SetChangeAgent(ChangeAgent* agent) { changeAgent = agent; }
    // The camera owns the fiducial from then on.
    void AddFiducial(Fiducial* fiducial);
    // 1 when this very fiducial was in the list (it is not deleted).
    int RemoveFiducial(Fiducial* fiducial);
    // Deletes every fiducial; the empty list stays.
    void DeleteFiducials();
    void AddPhotograph(Photograph* photograph);
    void RemovePhotograph(Photograph* photograph);
    // Each fiducial's key becomes its 1-based position.
    void NumberFiducials();
    // "n:name", after dropping an old prefix of at most 3 characters.
    void PrefixName(int n);
    // Standard deviations (negative: fixed). The first five in millimetres.
    void SetStandardDeviations(double focal, double ppx, double ppy, double formatW, double formatH,
                               double aspect, double k1, double k2, double p1, double p2);
    void SetAprioriDeviations(double focal, double ppx, double ppy, double formatW, double formatH,
                              double aspect, double k1, double k2, double p1, double p2) {
        SetStandardDeviations(focal, ppx, ppy, formatW, formatH, aspect, k1, k2, p1, p2);
    }
    // The ten values SetStandardDeviations sets, as stored; restoring puts
    // back their variances and fixed flags exactly (the values stay).
    using StoredDeviations = std::array<RandomVariable, 10>;
    StoredDeviations GetStoredDeviations() const;
    void RestoreDeviations(const StoredDeviations& saved);

    // Photograph::InvalidateMarkRays on every photograph.
    void RefreshPhotographMarks();
    // Photograph::ClearMarkCoordinates on every photograph.
    void ClearPhotographMarkCaches();

    // Merging per-station copies in the bundle adjustment: element-wise
    // random-variable sums; scaling of the values (variances kept).
    Camera& operator+=(const Camera& other);
    Camera& operator*=(double s);
    void Accumulate(const Camera& other) { *this += other; }
    void ScaleValues(double s) { *this *= s; }

    // Undo.
    void RecordChange();
    void UndoChange(ChangeRecord* record);
    void ReleaseChange(ChangeRecord* record);
    int MergeChange(ChangeRecord* newRecord, ChangeRecord* pending);

    // A fiducial from a string-table text "name x y" (millimetres).
    void AddFiducialFromString(int stringNumber);
    // The name of the camera at the start of a camera file (preview).
    const VString& ReadNameFromArchive(VArchiver& archive);

    int CheckIntegrity(Project* project, VOrdCollect* messages, int mode);
    int CheckFiducialMarks(VOrdCollect* messages, int mode);

    int Free();

    using VObject::getFrom;
    // Version 1.8 written, 1.0 to 1.8 read (older records converted).
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    RegistrySlot registryPlace;
    void DeleteFiducialList();
    void NotifyObservers();

    RandomVariable pixelAspect{1.0, 1e-4};
    std::unique_ptr<VOrdCollect> photographs;
    int legacyImageHeight = 0;
    int legacyImageWidth = 0;
    std::unique_ptr<VOrdCollect> fiducials;
    int hasFiducials = 0;
    ChangeAgent* changeAgent = nullptr;
    Registration registration;
    int cameraType = 0;
    int calibrated = 0;
    // The ten values of the deviations, const or not as the camera is.
    template <class Self>
    static auto DeviationValues(Self& self);
    std::unique_ptr<VectorRandom> lensDistortion;
    Point2DRandom principalPoint;
    Point2DRandom formatSize;
    RandomVariable focalLength;
    VString name;
    int filmWithoutFiducials = 0;
};

VANTREL_CLASS_RECORD(Camera);
