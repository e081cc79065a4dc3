/*
 * Holds a station's orientation in two forms, angles and look-at, and converts between them on
 * demand. An edit of position, target, twist or angles first saves the old state with the change
 * agent, then stores the new value, clears the flags of whatever no longer holds, and tells the
 * observers or the photograph's marks. Readers recompute the outdated form through
 * ComputeAnglesFromVector or ComputeVectorFromAngles, and the matrix is built from the angles when
 * it is next asked for. Undo returns through ApplyChange, which restores the saved geometry with
 * its validity flags.
 */
#include "model/camera_station.h"

#include "platform/views/v_archiver.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/archive_read.h"
#include "model/assignment_change.h"
#include "model/camera.h"
#include "model/camera_station_change.h"
#include "model/direction_change.h"
#include "model/photograph.h"
#include "model/report_line.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/change_agent.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

VANTREL_DEFINE_CLASS(CameraStation, VObject)

namespace {

// The registry is built on first use, so a station constructed during static initialisation finds
// it ready.
LiveRegistry& Members() {
    static LiveRegistry members;
    return members;
}

constexpr double kPi = std::numbers::pi;

double ClampUnit(double x) {
    return std::clamp(x, -1.0, 1.0);
}

}  // namespace

CameraStation::CameraStation()
    : description(std::make_unique<VString>()),
      angles(RandomVariable(0.0), RandomVariable(0.0), RandomVariable(0.0)),
      position(RandomVariable(0.0), RandomVariable(0.0), RandomVariable(0.0)) {
    Members().add(this, registryPlace);
}

// Delegating to the default constructor registers the station exactly once. The fields are then
// set directly rather than through the editors, so nothing is recorded for undo although the agent
// is already in place.
CameraStation::CameraStation(const Point3DRandom& p, const Point3DDouble& t,
                             const Point3DDouble& angleDeviations, Camera* c, ChangeAgent* agent)
    : CameraStation() {
    camera = c;
    changeAgent = agent;
    position = p;
    target = t;
    UpdateViewFromTarget();
    angles.x().setStdDev(angleDeviations.x());
    angles.y().setStdDev(angleDeviations.y());
    angles.z().setStdDev(angleDeviations.z());
}

// The matrix is not copied: rotation stays null and matrixValid 0, so the copy builds its own at
// the first GetRotationMatrix. The copy takes its own place on the registry.
CameraStation::CameraStation(const CameraStation& other)
    : VObject(other),
      description(std::make_unique<VString>()),
      angles(other.angles),
      twist(other.twist),
      target(other.target),
      camera(other.camera),
      anglesValid(other.anglesValid),
      vectorValid(other.vectorValid),
      viewDirection(other.viewDirection),
      position(other.position) {
    Members().add(this, registryPlace);
}

CameraStation::~CameraStation() {
    // The photograph is looked up among the live ones before it is called, because the station
    // holds a plain pointer that may outlast it. While an archive is being discarded it is not
    // told at all.
    if (photograph && !VArchiver::discarding() && Photograph::Registry().findSame(photograph))
        photograph->StationDestroyed(this, notifyMarksOnDelete);
    VArchiver::letGo(rotation);
    VArchiver::letGo(description);
    LiveRegistry& members = Members();
    const bool removed = members.removeSame(this, registryPlace);
    VANTREL_ASSERT(removed);
}

// Takes over the photograph pointer on this side only; the photograph itself is not told. The
// validity flags travel with the values they describe, while the cached matrix is marked out of
// date because it was built from the former angles.
void CameraStation::CopyFrom(const CameraStation& other) {
    if (&other == this) return;
    photograph = other.photograph;
    target = other.target;
    twist = other.twist;
    angles = other.angles;
    camera = other.camera;
    position = other.position;
    anglesValid = other.anglesValid;
    vectorValid = other.vectorValid;
    viewDirection = other.viewDirection;
    description = std::make_unique<VString>(*other.description);
    matrixValid = 0;
}

void CameraStation::AllStations(VOrdCollect& out) {
    Members().CopyTo(out);
}

const LiveRegistry& CameraStation::Registry() {
    return Members();
}

// Only for a station made with new; the pointer must not be used after the call.
int CameraStation::Free() {
    delete this;
    return 1;
}

// Readers.

Point3DRandom CameraStation::GetAngles() {
    if (!anglesValid) ComputeAnglesFromVector();
    return angles;
}

Point3DDouble CameraStation::GetViewDirection() {
    if (!vectorValid) ComputeVectorFromAngles();
    return viewDirection;
}

Point3DDouble CameraStation::GetTarget() {
    if (!vectorValid) ComputeVectorFromAngles();
    return target;
}

double CameraStation::GetTwist() {
    if (!vectorValid) ComputeVectorFromAngles();
    // The twist is stored in radians: pi / 6 comes back as 30.
    return twist * 180.0 / kPi;
}

// The 3x3 matrix is allocated once and refilled after an edit, so a reference kept from an earlier
// call shows the new values after the next one. Copy the matrix to compare before and after.
const MatrixDouble& CameraStation::GetRotationMatrix() {
    if (!matrixValid || !rotation) {
        if (!rotation) rotation = std::make_unique<MatrixDouble>(3, 3);
        BuildRotationMatrix();
        matrixValid = 1;
    }
    return *rotation;
}

// Writes all nine elements, so R need not be cleared first. The first column is free of omega and
// the third row free of kappa, which is what lets MatrixToAngles separate the three angles again.
void CameraStation::AnglesToMatrix(double omega, double phi, double kappa, MatrixDouble& R) {
    const double so = std::sin(omega), co = std::cos(omega);
    const double sp = std::sin(phi), cp = std::cos(phi);
    const double sk = std::sin(kappa), ck = std::cos(kappa);
    R(1, 1) = cp * ck;
    R(1, 2) = co * sk + so * sp * ck;
    R(1, 3) = so * sk - co * sp * ck;
    R(2, 1) = -cp * sk;
    R(2, 2) = co * ck - so * sp * sk;
    R(2, 3) = so * ck + co * sp * sk;
    R(3, 1) = sp;
    R(3, 2) = -so * cp;
    R(3, 3) = co * cp;
}

// GetRotationMatrix must have allocated rotation before this is called.
void CameraStation::BuildRotationMatrix() {
    if (!anglesValid) ComputeAnglesFromVector();
    AnglesToMatrix(angles.x().getValue(), angles.y().getValue(), angles.z().getValue(), *rotation);
}

// Terms of R without phi drop out: R(1, 2) = co * sk + so * sp * ck leaves so * cp * ck. An edit
// to a sign in AnglesToMatrix has to be carried over here. Nothing is cached; the angles are read
// afresh on each call.
void CameraStation::RotationDerivativePhi(MatrixDouble& out) {
    if (!anglesValid) ComputeAnglesFromVector();
    const double o = angles.x().getValue(), p = angles.y().getValue(), k = angles.z().getValue();
    const double so = std::sin(o), co = std::cos(o);
    const double sp = std::sin(p), cp = std::cos(p);
    const double sk = std::sin(k), ck = std::cos(k);
    out(1, 1) = -sp * ck;
    out(1, 2) = ck * so * cp;
    out(1, 3) = -ck * co * cp;
    out(2, 1) = sp * sk;
    out(2, 2) = -sk * so * cp;
    out(2, 3) = sk * co * cp;
    out(3, 1) = cp;
    out(3, 2) = sp * so;
    out(3, 3) = -sp * co;
}

void CameraStation::MatrixToAngles(const MatrixDouble& R, Point3DDouble& out) {
    const double m31 = R(3, 1);
    double omega = 0.0, phi = 0.0, kappa = 0.0;
    // Inside these limits, up to about 87.4 degrees of phi, the sine gives phi well. Nearer the
    // pole the arcsine is too flat to be accurate, so phi comes from its cosine instead.
    if (m31 >= -0.998999 && m31 <= 0.998999) {
        phi = std::asin(m31);
    } else {
        // R(1, 1) and R(2, 1) are cp * ck and -cp * sk, so c is the size of cos(phi). With m31 =
        // -0.9995 and c = 0.03, phi is -acos(0.03), about -1.541; the sign is taken from m31.
        const double c = std::sqrt(R(2, 1) * R(2, 1) + R(1, 1) * R(1, 1));
        if (c > 0.003725) {
            phi = m31 > 0.0 ? std::acos(ClampUnit(c)) : -std::acos(ClampUnit(c));
        } else {
            phi = m31 > 0.0 ? kPi / 2.0 : -kPi / 2.0;
            // At the pole omega and kappa turn about the same axis and only their sum (phi up) or
            // difference (phi down) can be told. Kappa is set to 0 and omega takes the whole turn,
            // so the angles still give the same rotation.
            out = Point3DDouble(std::atan2(R(2, 3), R(2, 2)), phi, 0.0);
            return;
        }
    }
    omega = std::atan2(-R(3, 2), R(3, 3));
    kappa = std::atan2(-R(2, 1), R(1, 1));
    out = Point3DDouble(omega, phi, kappa);
}

// The look-at description gives the angles; a station that has neither
// description yet keeps its stored angles.
void CameraStation::ComputeAnglesFromVector() {
    if (!vectorValid) return;
    double dx = viewDirection.x(), dy = viewDirection.y(), dz = viewDirection.z();
    double norm = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as a negated comparison so that a NaN length also falls back to looking straight up.
    if (!(norm >= 1e-10)) {
        dx = 0.0;
        dy = 0.0;
        dz = 1.0;
        norm = 1.0;
    }
    // A vertical direction has no azimuth, so A is fixed at 0 there and rounding noise in dx and
    // dy cannot turn the camera.
    const double A = std::fabs(dx) < 1e-10 && std::fabs(dy) < 1e-10 ? 0.0 : std::atan2(-dx, dy);
    const double E = std::acos(ClampUnit(-dz / norm));
    const double cA = std::cos(A), sA = std::sin(A), cE = std::cos(E), sE = std::sin(E);
    // R0 is the rotation without twist; its third row is the negated unit direction. For (0, 1,
    // 0), A is 0 and E is pi / 2, the third row is (0, -1, 0), and the angles come out as omega pi
    // / 2, phi 0, kappa 0.
    MatrixDouble R0(3, 3);
    R0(1, 1) = cA;
    R0(1, 2) = sA;
    R0(1, 3) = 0.0;
    R0(2, 1) = -cE * sA;
    R0(2, 2) = cE * cA;
    R0(2, 3) = sE;
    R0(3, 1) = sE * sA;
    R0(3, 2) = -sE * cA;
    R0(3, 3) = cE;
    Point3DDouble a;
    MatrixToAngles(R0, a);
    // Only the values are written, so the angles keep their variances and fixed flags. The twist
    // adds straight to kappa because both turn about the viewing axis; the sum is not wrapped and
    // may pass pi.
    angles.x().Value() = a.x();
    angles.y().Value() = a.y();
    angles.z().Value() = a.z() + twist;
    anglesValid = 1;
}

// The angles give the look-at description (the stored angles when neither
// description was up to date).
void CameraStation::ComputeVectorFromAngles() {
    const double o = angles.x().getValue(), p = angles.y().getValue(), k = angles.z().getValue();
    // This is the negated third row of the rotation matrix, already of unit length. It must be set
    // before PlaceTargetOnAxis, which multiplies by it.
    viewDirection =
        Point3DDouble(-std::sin(p), std::sin(o) * std::cos(p), -std::cos(o) * std::cos(p));
    PlaceTargetOnAxis();
    // The arctangent is the kappa an untwisted camera would have in this direction, so the rest is
    // twist. It undoes the sum in ComputeAnglesFromVector: with omega pi / 2 and phi 0 it is 0,
    // and the twist equals kappa.
    twist = k - std::atan2(std::sin(p) * std::cos(o), std::sin(o));
    vectorValid = 1;
}

// The distance is measured from the current position to the old target. Moved to (3, 6, 0) with
// view (0, 1, 0) and target (0, 10, 0), the distance is 5 and the target becomes (3, 11, 0). A
// target on the station stays there.
void CameraStation::PlaceTargetOnAxis() {
    const double tx = target.x() - position.x().getValue();
    const double ty = target.y() - position.y().getValue();
    const double tz = target.z() - position.z().getValue();
    const double distance = std::sqrt(tx * tx + ty * ty + tz * tz);
    target = Point3DDouble(position.x().getValue() + distance * viewDirection.x(),
                           position.y().getValue() + distance * viewDirection.y(),
                           position.z().getValue() + distance * viewDirection.z());
}

// A target on the station gives no direction, so the view goes straight up, the same fallback as
// in ComputeAnglesFromVector. The direction is normalised because PlaceTargetOnAxis relies on unit
// length.
void CameraStation::UpdateViewFromTarget() {
    Point3DDouble d(target.x() - position.x().getValue(), target.y() - position.y().getValue(),
                    target.z() - position.z().getValue());
    if (d.norm() < 1e-10) {
        d = Point3DDouble(0.0, 0.0, 1.0);
    } else {
        d.normalize();
    }
    SetViewDirection(d);
}

void CameraStation::SetViewDirection(const Point3DDouble& d) {
    viewDirection = d;
    // Must be set before the call below, which returns at once while the look-at form is marked
    // out of date. No undo record is made here; a caller that needs one makes it first.
    vectorValid = 1;
    matrixValid = 0;
    ComputeAnglesFromVector();
    NotifyObservers();
}

// Editors.

void CameraStation::NotifyObservers() {
    registration.Notify(this);
}

void CameraStation::NotifyPhotoMarks() {
    if (photograph) photograph->InvalidateMarkRays();
}

// Call this before the first field changes, since the record copies the state as it stands. Both
// forms and their flags are saved, stale or not. The last 1 marks the orientation as present,
// which RestoreOrientation tests. Without an agent nothing is recorded.
void CameraStation::RecordStationChange() {
    if (!changeAgent) return;
    auto* record = new CameraStationChange(
        target, twist, position, viewDirection, this, &CameraStation::ApplyChange,
        &CameraStation::ReleaseChange, &CameraStation::CanMergeChange);
    record->SetOrientation({angles, anglesValid, vectorValid, 1});
    changeAgent->Record(record);
}

void CameraStation::SetPosition(const Point3DRandom& p, int recomputeView) {
    RecordStationChange();
    position = p;
    matrixValid = 0;
    // The orientation stays: an up-to-date target keeps its distance from
    // the station on the viewing axis, as a target recomputed from the
    // angles does.
    if (!recomputeView && vectorValid) PlaceTargetOnAxis();
    if (recomputeView) UpdateViewFromTarget();
    NotifyPhotoMarks();
}

void CameraStation::SetTarget(const Point3DDouble& t) {
    RecordStationChange();
    target = t;
    matrixValid = 0;
    UpdateViewFromTarget();
    NotifyPhotoMarks();
}

// Both values are stored before the view is derived, so the edit makes one record and never passes
// through a direction from the new position to the old target.
void CameraStation::SetPositionAndTarget(const Point3DRandom& p, const Point3DDouble& t) {
    RecordStationChange();
    position = p;
    target = t;
    matrixValid = 0;
    UpdateViewFromTarget();
    NotifyPhotoMarks();
}

void CameraStation::SetTwist(double degrees) {
    RecordStationChange();
    // The angles are about to be dropped: the look-at description must be
    // the one that is up to date.
    if (!vectorValid) ComputeVectorFromAngles();
    // Stored only after the look-at form is up to date, because ComputeVectorFromAngles writes
    // twist itself and would overwrite the new value.
    twist = degrees * kPi / 180.0;
    matrixValid = 0;
    anglesValid = 0;
    NotifyObservers();
    NotifyPhotoMarks();
}

// Replaces whole random variables, so variances and fixed flags come from the argument. The
// look-at form is only marked out of date; the next reader recomputes its direction, target and
// twist.
void CameraStation::SetAngles(const Point3DRandom& a) {
    RecordStationChange();
    angles = a;
    matrixValid = 0;
    vectorValid = 0;
    anglesValid = 1;
    NotifyObservers();
    NotifyPhotoMarks();
}

void CameraStation::SetRotationMatrix(const MatrixDouble& R) {
    if (changeAgent) {
        // The saved direction must describe the orientation before the edit.
        if (!vectorValid) ComputeVectorFromAngles();
        auto* record =
            new DirectionChange(viewDirection, this, &CameraStation::ApplyChange,
                                &CameraStation::ReleaseChange, &CameraStation::CanMergeChange);
        record->SetOrientation({angles, anglesValid, vectorValid, 1});
        changeAgent->Record(record);
    }
    Point3DDouble a;
    MatrixToAngles(R, a);
    // The new angles are fresh random variables: the variances and fixed flags held before are
    // given up, unlike in SetAnglesFromThreeMarks.
    angles = Point3DRandom(RandomVariable(a.x()), RandomVariable(a.y()), RandomVariable(a.z()));
    vectorValid = 0;
    anglesValid = 1;
    matrixValid = 0;
    NotifyObservers();
    NotifyPhotoMarks();
}

bool CameraStation::AimAtMarkedPoints() {
    if (!photograph) return false;
    const Point3DDouble d = GetViewDirection();
    const double x = position.x().getValue(), y = position.y().getValue(),
                 z = position.z().getValue();
    std::vector<double> depths;
    for (VObject* o : *photograph->GetMarkedPoints()) {
        ObjectPoint* point = o ? static_cast<MarkedPoint*>(o)->GetObjectPoint() : nullptr;
        Point3DRandom at;
        if (!point || !point->GetApproximation(at)) continue;
        // Depth is the offset projected on the unit view direction, so a point off the axis counts
        // with its distance along it. NaN fails the comparison and infinity the finiteness test.
        const double depth = (at.x().getValue() - x) * d.x() + (at.y().getValue() - y) * d.y() +
                             (at.z().getValue() - z) * d.z();
        if (depth > 0.0 && std::isfinite(depth)) depths.push_back(depth);
    }
    if (depths.empty()) return false;
    // For an even count this is the upper of the two middle depths: 4 and 6 give 6. The undo
    // record follows only now, so a call that finds no point leaves none.
    auto middle = depths.begin() + static_cast<std::ptrdiff_t>(depths.size() / 2);
    std::nth_element(depths.begin(), middle, depths.end());
    RecordStationChange();
    target = Point3DDouble(x + *middle * d.x(), y + *middle * d.y(), z + *middle * d.z());
    NotifyObservers();
    return true;
}

void CameraStation::SetVariances(const Point3DRandom& positionVar, const Point3DRandom& angleVar) {
    for (int i = 1; i <= 3; ++i) {
        position(i).variance() = positionVar(i).variance();
        position(i).fixed() = positionVar(i).fixed();
        angles(i).variance() = angleVar(i).variance();
        angles(i).fixed() = angleVar(i).fixed();
    }
}

void CameraStation::SetCamera(Camera* c) {
    camera = c;
    if (changeAgent) changeAgent->SetModified();
    NotifyObservers();
}

void CameraStation::SetPhotograph(Photograph* p) {
    if (changeAgent)
        changeAgent->Record(new AssignmentChange(photograph, this, &CameraStation::ApplyChange,
                                                 &CameraStation::ReleaseChange,
                                                 &CameraStation::CanMergeChange));
    photograph = p;
}

void CameraStation::SetOriented(int value) {
    // Setting the same nonzero value again does nothing, but 0 always goes through and tells the
    // marks, even when the station was not oriented before.
    if (value != 0 && value == oriented) return;
    oriented = value;
    NotifyPhotoMarks();
}

void CameraStation::SetDescription(const char* text) {
    description = std::make_unique<VString>(text ? text : "");
    if (changeAgent) changeAgent->SetModified();
}

// Undo.

void CameraStation::ApplyChange(ChangeRecord* record) {
    if (!record) return;
    if (record->isA(CameraStationChangeCls)) {
        auto* saved = static_cast<CameraStationChange*>(record);
        // SetPosition records the current state before anything is overwritten, so the undo is
        // itself recorded. It may also shift the target along the axis, which is why the saved
        // target is stored after it.
        SetPosition(saved->GetPosition(), 0);
        twist = saved->GetTwist();
        target = saved->GetTarget();
        viewDirection = saved->GetViewDirection();
        RestoreOrientation(saved->GetOrientation());
        matrixValid = 0;
        NotifyObservers();
        NotifyPhotoMarks();
    } else if (record->isA(DirectionChangeCls)) {
        auto* saved = static_cast<DirectionChange*>(record);
        // SetViewDirection makes no record, so one is made here first. RestoreOrientation has to
        // come last, because SetViewDirection recomputes the angles that it puts back.
        RecordStationChange();
        SetViewDirection(saved->GetDirection());
        RestoreOrientation(saved->GetOrientation());
        NotifyPhotoMarks();
    } else if (record->isA(AssignmentChangeCls)) {
        auto* assigned = static_cast<AssignmentChange*>(record)->GetAssigned();
        SetPhotograph(assigned && assigned->isA(PhotographCls) ? static_cast<Photograph*>(assigned)
                                                               : nullptr);
    }
}

void CameraStation::RestoreOrientation(const SavedOrientation& saved) {
    // A record without a saved orientation leaves the angles and flags as the caller has just set
    // them.
    if (!saved.saved) return;
    angles = saved.angles;
    anglesValid = saved.anglesValid;
    vectorValid = saved.vectorValid;
    matrixValid = 0;
}

// Nothing to do, but each record made here is given a release method.
void CameraStation::ReleaseChange(ChangeRecord*) {}

// Geometry records absorb later geometry records of the same action; an
// assignment record never absorbs one (nor is absorbed), or the geometry
// edit after it could not be undone.
int CameraStation::CanMergeChange(ChangeRecord* newRecord, ChangeRecord* pending) {
    auto geometry = [](ChangeRecord* r) {
        return r && (r->isA(DirectionChangeCls) || r->isA(CameraStationChangeCls));
    };
    return geometry(newRecord) && geometry(pending) ? 1 : 0;
}

// Other modes pass without a look. Check mode reports each mismatch and returns 0; repair mode
// relinks and still returns 1. Where the cameras differ, the photograph's camera wins.
int CameraStation::CheckIntegrity(Project*, VOrdCollect* messages, int mode) {
    if (mode != 0 && mode != 4) return 1;
    int result = 1;
    if (photograph && photograph->GetCameraStation() != this) {
        if (mode == 0) {
            AppendReportLine(messages, 791);
            result = 0;
        } else {
            photograph->SetCameraStation(this, 0);
            AppendReportLine(messages, 792);
        }
    }
    if (photograph && photograph->GetCamera() != camera) {
        if (mode == 0) {
            AppendReportLine(messages, 793);
            result = 0;
        } else {
            camera = photograph->GetCamera();
            photograph->SetCameraStation(this, 0);
            AppendReportLine(messages, 794);
        }
    }
    return result;
}

void CameraStation::AnglesFromRayPairs(const Point3DDouble u[3], const Point3DDouble v[3],
                                       Point3DDouble& out) {
    // Each n[i] is perpendicular to the other two camera rays, so M takes u[i] to v[i]. With the
    // unit axes as u, n equals u, D is 1 and the columns of M are the v. The rays must not lie in
    // one plane, or D is zero.
    const Point3DDouble n[3] = {u[1].cross(u[2]), u[2].cross(u[0]), u[0].cross(u[1])};
    const double D = u[0].z() * n[0].z() + u[1].z() * n[1].z() + u[2].z() * n[2].z();
    double M[3][3];
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= 3; ++j)
            M[k - 1][j - 1] = (v[0](k) * n[0](j) + v[1](k) * n[1](j) + v[2](k) * n[2](j)) / D;
    // Measured rays need not give an orthonormal M. Three angles read from its third row and
    // column rebuild a proper rotation, in the object-to-camera sense, opposite to M.
    const double t = std::acos(ClampUnit(M[2][2]));
    const double a = std::atan2(-M[2][0], -M[2][1]);
    const double b = std::atan2(-M[0][2], -M[1][2]);
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const double ct = std::cos(t), st = std::sin(t);
    MatrixDouble R(3, 3);
    R(1, 1) = -ca * cb - sa * ct * sb;
    R(1, 2) = ca * sb - sa * ct * cb;
    R(1, 3) = -sa * st;
    R(2, 1) = sa * cb - ca * ct * sb;
    R(2, 2) = -sa * sb - ca * ct * cb;
    R(2, 3) = -ca * st;
    R(3, 1) = -sb * st;
    R(3, 2) = -cb * st;
    R(3, 3) = ct;
    MatrixToAngles(R, out);
}

bool CameraStation::AnglesFromRays(const Point3DRandom& stationPosition,
                                   MarkedPoint* const marks[4], double focalLength,
                                   Point3DRandom& out) {
    Point3DDouble u[3], v[3];
    int rays = 0;
    // Entry 0 of the list is not read. Usable rays are packed from index 0, so u and v stay paired
    // when a mark is skipped.
    for (int i = 1; i < 4; ++i) {
        MarkedPoint* mark = marks[i];
        VANTREL_ASSERT(mark);
        Point2DRandom image;
        if (!mark->GetImageCoordinates(image)) continue;
        // Dividing by 1000 brings the image coordinates to the unit of the focal length: 12
        // becomes 0.012. The z part is negative because the camera looks along -z.
        u[rays] = Point3DDouble(image.x().getValue() / 1000.0, image.y().getValue() / 1000.0,
                                -focalLength);
        u[rays].normalize();
        Point3DRandom p;
        if (ObjectPoint* op = mark->GetObjectPoint()) op->GetApproximation(p);
        v[rays] = Point3DDouble(p.x().getValue() - stationPosition.x().getValue(),
                                p.y().getValue() - stationPosition.y().getValue(),
                                p.z().getValue() - stationPosition.z().getValue());
        v[rays].normalize();
        ++rays;
    }
    if (rays < 3) return false;
    Point3DDouble a;
    AnglesFromRayPairs(u, v, a);
    out.x().Value() = a.x();
    out.y().Value() = a.y();
    out.z().Value() = a.z();
    return true;
}

bool CameraStation::SetAnglesFromThreeMarks(MarkedPoint* a, MarkedPoint* b, MarkedPoint* c) {
    MarkedPoint blank;
    MarkedPoint* const marks[4] = {&blank, a, b, c};
    RandomVariable focal(0.0);
    if (camera) camera->GetFocalLength(focal, 0);
    // Starting from the present angles keeps their variances and fixed flags, since AnglesFromRays
    // writes values only. SetAngles runs only on success, so a failed call records nothing.
    Point3DRandom result = GetAngles();
    if (!AnglesFromRays(position, marks, focal.getValue(), result)) return false;
    SetAngles(result);
    return true;
}

// The order of these calls is the file format and must match getFrom. Both forms are written as
// they stand with their flags, so an outdated one is recomputed after loading. Photograph, agent
// and matrix are not stored.
void CameraStation::putTo(VArchiver& archive) {
    archive.putDouble(1.5);
    archive.putObject(description.get());
    archive.putObject(&angles);
    archive.putObject(&position);
    archive.putObject(&viewDirection);
    archive.putObject(camera);
    archive.putObject(&target);
    archive.putInt(anglesValid);
    archive.putInt(vectorValid);
    archive.putDouble(twist);
    archive.putInt(oriented);
}

void CameraStation::getFrom(VArchiver& archive) {
    const double v = CheckStoredVersion(archive, &CameraStationCls, 1.0, 1.5);
    if (archive.isDamaged()) return;
    // The cached matrix goes first, so that an early return below cannot leave one built from the
    // former angles.
    matrixValid = 0;
    rotation.reset();
    if (v > 1.0 && !ReadInto(archive, *description)) return;
    if (!ReadInto(archive, angles) || !ReadInto(archive, position) ||
        !ReadInto(archive, viewDirection))
        return;
    camera = ReadReference<Camera>(archive, CameraCls);
    if (archive.isDamaged() || !ReadInto(archive, target)) return;
    int dropped = 0;
    if (!archive.getInt(anglesValid) || !archive.getInt(vectorValid) || !archive.getDouble(twist))
        return;
    // Versions below 1.3 hold an unused integer before oriented, and 1.4 holds one after it. A 1.2
    // record therefore has the unused one, then oriented; 1.0 and 1.1 have no oriented at all.
    if (v < 1.3 && !archive.getInt(dropped)) return;
    if (v > 1.1 && !archive.getInt(oriented)) return;
    if (v == 1.4) archive.getInt(dropped);
}
