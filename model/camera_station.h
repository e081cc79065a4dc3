#pragma once

// Where a photograph was taken from and how the camera was turned: position
// X, Y, Z and angles omega, phi, kappa (radians), each a random variable. An
// equivalent look-at description (unit view direction, target, twist about
// the viewing axis) is kept in step lazily through two validity flags, and
// the rotation matrix R = R3(kappa) R2(phi) R1(omega), which turns object
// directions into the camera frame (the camera looks along -z), is cached.
// Every live station is on a registry in creation order.

#include "numerics/matrix_double.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_object.h"
#include "platform/views/v_string.h"
#include "services/registration.h"
#include "model/live_registry.h"

#include <memory>

class Camera;
class ChangeAgent;
class ChangeRecord;
class MarkedPoint;
class Photograph;
class Project;
class VOrdCollect;
struct SavedOrientation;

class CameraStation : public VObject {
    VANTREL_CLASS(CameraStation)
  public:
    CameraStation();
    // A new station of the camera layout: camera and agent, position and
    // target, the view direction (and angles) from the target, then the
    // angles' standard deviations (negative: fixed).
    CameraStation(const Point3DRandom& position, const Point3DDouble& target,
                  const Point3DDouble& angleDeviations, Camera* camera, ChangeAgent* agent);
    // Geometry and camera; no photograph, no agent, empty description, not
    // oriented.
    CameraStation(const CameraStation& other);
    CameraStation& operator=(const CameraStation&) = delete;
    // Detaches the photograph (with its marks told when notifyMarksOnDelete).
    ~CameraStation() override;

    // Everything but oriented and the agent; no undo record, no notice.
    void CopyFrom(const CameraStation& other);

    static void AllStations(VOrdCollect& out);
    static const LiveRegistry& Registry();
    // Where it stands on that registry.
    const RegistrySlot& RegistryPlace() const { return registryPlace; }

    // Readers (copies). Angles and look-at are brought up to date first.
    Point3DRandom GetPosition() const { return position; }
    void GetPosition(Point3DRandom& out) const { out = position; }
    Point3DRandom GetAngles();
    void GetAngles(Point3DRandom& out) { out = GetAngles(); }
    Point3DDouble GetViewDirection();
    void GetViewDirection(Point3DDouble& out) { out = GetViewDirection(); }
    Point3DDouble GetTarget();
    void GetTarget(Point3DDouble& out) { out = GetTarget(); }
    // Degrees.
    double GetTwist();
    // The station's own cached matrix, valid until the next edit.
    const MatrixDouble& GetRotationMatrix();
    // dR/dphi, element by element.
    void RotationDerivativePhi(MatrixDouble& out);
    void GetRotationDerivativePhi(MatrixDouble& out) { RotationDerivativePhi(out); }
    Camera* GetCamera() const { return camera; }
    Photograph* GetPhotograph() const { return photograph; }
    int IsOriented() const { return oriented; }
    const VString& GetDescription() const { return *description; }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }
    Registration& GetRegistration() { return registration; }
    int AnglesValid() const { return anglesValid; }
    int VectorValid() const { return vectorValid; }
    int GetNotifyMarksOnDelete() const { return notifyMarksOnDelete; }

    // Editors (undo records and notices as each says). Without recomputeView
    // the orientation stays and the target stays on the viewing axis, at
    // its distance from the new position.
    void SetPosition(const Point3DRandom& p, int recomputeView);
    void SetTarget(const Point3DDouble& t);
    void SetPositionAndTarget(const Point3DRandom& p, const Point3DDouble& t);
    // Degrees. The look-at description is brought up to date first, so the
    // angles can always be recomputed from it.
    void SetTwist(double degrees);
    void SetAngles(const Point3DRandom& a);
    void SetRotationMatrix(const MatrixDouble& R);
    // False, with the angles unchanged, when a mark gives no ray.
    bool SetAnglesFromThreeMarks(MarkedPoint* a, MarkedPoint* b, MarkedPoint* c);
    bool OrientToMarks(MarkedPoint* a, MarkedPoint* b, MarkedPoint* c) {
        return SetAnglesFromThreeMarks(a, b, c);
    }
    // Puts the target on the viewing axis at the median depth of the points
    // marked on the photograph that have a position in front of the camera;
    // the orientation stays. False, with the target unchanged, when no such
    // point is there.
    bool AimAtMarkedPoints();
    // Variances and fixed flags only.
    void SetVariances(const Point3DRandom& positionVar, const Point3DRandom& angleVar);
    // The position and angles as stored (no angles computed), for
    // SetVariances to put their variances and fixed flags back.
    void GetStoredVariances(Point3DRandom& positionVar, Point3DRandom& angleVar) const {
        positionVar = position;
        angleVar = angles;
    }
    void SetAprioriDeviations(const Point3DRandom& positionVar, const Point3DRandom& angleVar) {
        SetVariances(positionVar, angleVar);
    }
    void SetCamera(Camera* c);
    void SetPhotograph(Photograph* p);
    void SetOriented(int value);
    void SetDescription(const char* text);
    void SetChangeAgent(ChangeAgent* agent) { changeAgent = agent; }
    void SetNotifyMarksOnDelete(int flag) { notifyMarksOnDelete = flag; }
    // The view direction setter: stores d, recomputes the angles, notifies.
    void SetViewDirection(const Point3DDouble& d);

    // Undo callbacks.
    void ApplyChange(ChangeRecord* record);
    void ReleaseChange(ChangeRecord* record);
    int CanMergeChange(ChangeRecord* newRecord, ChangeRecord* pending);

    // Modes 0 (check) and 4 (repair).
    int CheckIntegrity(Project* project, VOrdCollect* messages, int mode);

    // Angles (x omega, y phi, z kappa) of a rotation matrix.
    static void MatrixToAngles(const MatrixDouble& R, Point3DDouble& angles);
    // R3(kappa) R2(phi) R1(omega) into a 3x3 matrix.
    static void AnglesToMatrix(double omega, double phi, double kappa, MatrixDouble& R);
    // The angles that turn the camera rays of marks 2 to 4 of the list onto
    // the object directions from the position (values only are written).
    // A mark whose image coordinates cannot be had is skipped; false, with
    // the angles untouched, when fewer than three rays remain.
    static bool AnglesFromRays(const Point3DRandom& position, MarkedPoint* const marks[4],
                               double focalLength, Point3DRandom& angles);
    // The rotation that maps the object rays v onto the camera rays u (both
    // unit vectors), as angles.
    static void AnglesFromRayPairs(const Point3DDouble u[3], const Point3DDouble v[3],
                                   Point3DDouble& angles);

    int Free();

    using VObject::getFrom;
    // Version 1.5 written, 1.0 to 1.5 read.
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    RegistrySlot registryPlace;
    void RecordStationChange();
    void NotifyObservers();
    void NotifyPhotoMarks();
    void BuildRotationMatrix();
    void ComputeAnglesFromVector();
    void ComputeVectorFromAngles();
    // The target at its distance from the position along the view direction.
    void PlaceTargetOnAxis();
    void UpdateViewFromTarget();
    void RestoreOrientation(const SavedOrientation& saved);

    int notifyMarksOnDelete = 1;
    std::unique_ptr<MatrixDouble> rotation;
    int matrixValid = 0;
    int oriented = 0;
    std::unique_ptr<VString> description;
    Photograph* photograph = nullptr;
    Point3DRandom angles;
    double twist = 0.0;
    Point3DDouble target{0.0, 0.0, 0.0};
    Camera* camera = nullptr;
    int anglesValid = 0;
    int vectorValid = 0;
    Point3DDouble viewDirection{0.0, 0.0, 0.0};
    ChangeAgent* changeAgent = nullptr;
    Registration registration;
    Point3DRandom position;
};

VANTREL_CLASS_RECORD(CameraStation);
