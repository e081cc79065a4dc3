/*
 * Fits a scale, a rotation and translations that carry three object points onto three target
 * points. The first point lands on its target, the second too, because the scale matches their
 * distance, while the third only settles the turn about the line through them. ComputeParameters
 * must run scale, translation and rotation in that order, since the rotation works on points
 * already scaled and shifted. Setters and getFrom only store values and raise needsUpdate.
 */
#include "fitting/affine_3_point.h"

#include "features/object_point.h"
#include "model/archive_read.h"
#include "numerics/matrix_double.h"
#include "platform/views/v_archiver.h"
#include "services/assertion.h"
#include "services/check_version.h"

#include <cmath>

VANTREL_DEFINE_CLASS(Affine3Point, BasicAffine)

namespace {

constexpr double kTiny = 1e-10;
constexpr double kPi = 3.141592653589793;

}  // namespace

Affine3Point::Affine3Point() = default;

// The object points are shared with the source, while the targets are values of its own.
Affine3Point::Affine3Point(const Affine3Point& other)
    : BasicAffine(other),
      objectPoint1(other.objectPoint1),
      target3(other.target3),
      target2(other.target2),
      target1(other.target1),
      objectPoint3(other.objectPoint3),
      objectPoint2(other.objectPoint2) {}

void Affine3Point::SetObjectPoints(ObjectPoint* op1, ObjectPoint* op2, ObjectPoint* op3) {
    objectPoint1 = op1;
    objectPoint2 = op2;
    objectPoint3 = op3;
    needsUpdate = 1;
}

void Affine3Point::GetObjectPoints(ObjectPoint*& op1, ObjectPoint*& op2, ObjectPoint*& op3) const {
    op1 = objectPoint1;
    op2 = objectPoint2;
    op3 = objectPoint3;
}

void Affine3Point::SetTargetPoints(const Point3DDouble& t1, const Point3DDouble& t2,
                                   const Point3DDouble& t3) {
    target1 = t1;
    target2 = t2;
    target3 = t3;
    needsUpdate = 1;
}

void Affine3Point::GetTargetPoints(Point3DDouble& t1, Point3DDouble& t2, Point3DDouble& t3) const {
    t1 = target1;
    t2 = target2;
    t3 = target3;
}

// Gives the address of the member so that a caller can replace the point; valid indexes are 0 to 2
// in the order of the table.
ObjectPoint** Affine3Point::DefinitionSlot(int index) {
    if (index < 0 || index >= kDefinitions) return nullptr;
    ObjectPoint** slots[kDefinitions] = {&objectPoint1, &objectPoint2, &objectPoint3};
    return slots[index];
}

int Affine3Point::ComputeParameters() {
    return ComputeScale() && ComputeTranslation() && ComputeRotation() ? 1 : 0;
}

// A point without coordinates cannot define the frame: it fails rather than
// counting as the model origin.
int Affine3Point::PointCoordinates(Point3DDouble P[3]) const {
    ObjectPoint* points[3] = {objectPoint1, objectPoint2, objectPoint3};
    // Stops at the first point that fails, so P may be partly filled and must not be used after a
    // 0.
    for (int i = 0; i < 3; ++i)
        if (!DefiningCoordinates(points[i], P[i])) return 0;
    return 1;
}

int Affine3Point::ComputeScale() {
    Point3DDouble P[3];
    if (!PointCoordinates(P)) return 0;
    const double d = (P[0] - P[1]).norm();
    const double e = (target1 - target2).norm();
    // A tiny d would be a division by almost zero; a tiny e would shrink the whole model to a
    // point.
    if (d < kTiny || e < kTiny) return 0;
    // Object points 2 apart and targets 6 apart give a scale of 3.
    SetScale(e / d);
    return 1;
}

int Affine3Point::ComputeTranslation() {
    Point3DDouble P[3];
    if (!PointCoordinates(P)) return 0;
    double s = 1.0;
    GetScale(s);
    Point3DDouble pre = P[0];
    pre *= -s;
    // The first point is brought to zero before the rotation and moved to target1 after it, so the
    // rotation cannot displace it. With s = 3 and P[0] = (1, 2, 0), pre is (-3, -6, 0).
    SetTranslations(pre, target1);
    return 1;
}

int Affine3Point::ComputeRotation() {
    Point3DDouble P[3];
    if (!PointCoordinates(P)) return 0;
    // Three points on one line leave the turn about that line open, so no rotation can be derived.
    if (AreColinear(target1, target2, target3) || AreColinear(P[0], P[1], P[2])) return 0;
    // Works on the local copies; the object points themselves keep their coordinates.
    for (Point3DDouble& p : P) ScaleAndShift(p);
    Point3DDouble u = P[1] - P[0];
    Point3DDouble v = target2 - target1;
    if (!u.normalize() || !v.normalize()) return 0;
    MatrixDouble M1(3, 3);
    // First turn: the direction from point 1 to point 2 is laid along the direction between their
    // targets.
    RotationBetween(u, v, M1);
    for (Point3DDouble& p : P) RotatePoint(M1, p);
    Point3DDouble u2 = P[1] - P[0];
    Point3DDouble w = P[2] - P[0];
    Point3DDouble z = target3 - target1;
    if (!u2.normalize() || !w.normalize() || !z.normalize()) return 0;
    // Normals of the two planes. After the first turn u2 equals v, so both normals are
    // perpendicular to v.
    Point3DDouble nP = u2.cross(w);
    Point3DDouble nT = v.cross(z);
    if (!nP.normalize() || !nT.normalize()) return 0;
    MatrixDouble M2(3, 3);
    if (nP.cross(nT).norm() < kTiny && nP.dot(nT) < 0.0) {
        // Mirrored planes: the half turn must be about the first direction,
        // which both normals are perpendicular to, or the second point would
        // land behind the first target.
        AxisAngleMatrix(kPi, v, &M2);
    } else {
        // The axis here is the cross product of the normals and so lies along v: the second turn
        // swings the third point into the target plane without disturbing the second.
        RotationBetween(nP, nT, M2);
    }
    MatrixDouble R(3, 3);
    // Points are multiplied as rows from the left, so M1, the turn to apply first, is the left
    // factor.
    R.multiply(M1, M2);
    SetRotation(&R);
    return 1;
}

int Affine3Point::AreColinear(const Point3DDouble& a, const Point3DDouble& b,
                              const Point3DDouble& c) {
    Point3DDouble u = b - a;
    Point3DDouble v = c - a;
    // A point that coincides with a gives no direction and counts as colinear.
    if (!u.normalize() || !v.normalize()) return 1;
    // The absolute value also catches directions that are opposite. The limit corresponds to an
    // angle of about 0.8 degrees.
    return std::fabs(u.dot(v)) > 0.9999 ? 1 : 0;
}

// Expects unit vectors. For a = (1, 0, 0) and b = (0, 1, 0) the axis is (0, 0, 1) and the angle a
// quarter turn.
void Affine3Point::RotationBetween(const Point3DDouble& a, const Point3DDouble& b,
                                   MatrixDouble& M) {
    Point3DDouble axis = a.cross(b);
    const double sine = axis.norm();
    if (sine >= kTiny) {
        axis.normalize();
        // atan2 keeps small and nearly opposite angles accurate.
        AxisAngleMatrix(std::atan2(sine, a.dot(b)), axis, &M);
        return;
    }
    // With no usable cross product the vectors are either equal or opposite. Equal ones need no
    // turn, and at angle 0 the axis has no effect.
    if ((b - a).norm() < kTiny) {
        AxisAngleMatrix(0.0, Point3DDouble(1.0, 0.0, 0.0), &M);
        return;
    }
    // Opposite: a half turn about an axis perpendicular to a.
    int k;
    double p, q;
    if (a.x() >= a.y() && a.x() >= a.z()) {
        k = 1, p = a.y(), q = a.z();
    } else if (a.y() >= a.x() && a.y() >= a.z()) {
        k = 2, p = a.x(), q = a.z();
    } else {
        k = 3, p = a.x(), q = a.y();
    }
    // Chosen so that p * sin(phi) + q * cos(phi) is 0, which makes the axis perpendicular to a.
    // For a = (0.8, 0, 0.6), k is 1, phi is minus a quarter turn and the axis is (0, -1, 0).
    const double phi = (std::fabs(p) < kTiny && std::fabs(q) < kTiny) ? 0.0 : std::atan2(-q, p);
    const double s = std::sin(phi), c = std::cos(phi);
    const Point3DDouble turn = k == 1   ? Point3DDouble(0.0, s, c)
                               : k == 2 ? Point3DDouble(s, 0.0, c)
                                        : Point3DDouble(s, c, 0.0);
    AxisAngleMatrix(kPi, turn, &M);
}

// The axis n must have unit length, or the result is no rotation. The signs suit row vectors: a
// quarter turn about Z has the first row (0, 1, 0), so X goes to Y.
void Affine3Point::AxisAngleMatrix(double angle, const Point3DDouble& n, MatrixDouble* rotMat) {
    VANTREL_ASSERT(rotMat);
    MatrixDouble& R = *rotMat;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double x = n.x(), y = n.y(), z = n.z();
    R(1, 1) = t * x * x + c;
    R(1, 2) = t * x * y + s * z;
    R(1, 3) = t * x * z - s * y;
    R(2, 1) = t * y * x - s * z;
    R(2, 2) = t * y * y + c;
    R(2, 3) = t * y * z + s * x;
    R(3, 1) = t * z * x + s * y;
    R(3, 2) = t * z * y - s * x;
    R(3, 3) = t * z * z + c;
}

void Affine3Point::RotatePoint(const MatrixDouble& M, Point3DDouble& point) {
    Point3DDouble r;
    // The product goes into a separate point, so no coordinate is overwritten while it is still
    // needed.
    r.multiply(point, M);
    point = r;
}

void Affine3Point::ScaleAndShift(Point3DDouble& point) const {
    // Scale before shift, because ComputeTranslation expresses preTranslation in scaled units.
    if (hasScale) point *= scale;
    if (hasTranslations) point += preTranslation;
}

void Affine3Point::putTo(VArchiver& archive) {
    archive.putDouble(1.0);
    archive.putObject(objectPoint1);
    archive.putObject(objectPoint2);
    archive.putObject(objectPoint3);
    archive.putObject(&target1);
    archive.putObject(&target2);
    archive.putObject(&target3);
    BasicAffine::putTo(archive);
}

// Must read in exactly the order putTo writes, with the base part last.
void Affine3Point::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &Affine3PointCls, 1.0, 1.0);
    objectPoint1 = ReadReference<ObjectPoint>(archive, ObjectPointCls);
    objectPoint2 = ReadReference<ObjectPoint>(archive, ObjectPointCls);
    objectPoint3 = ReadReference<ObjectPoint>(archive, ObjectPointCls);
    archive.getObject(&target1);
    archive.getObject(&target2);
    archive.getObject(&target3);
    BasicAffine::getFrom(archive);
    needsUpdate = 1;
}
