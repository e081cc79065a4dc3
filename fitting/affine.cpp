/*
 * Turns definitions made of object points into the scale, translations and rotation that
 * BasicAffine holds. The setters, Reset and getFrom only store definitions and raise needsUpdate;
 * ComputeParameters does the calculation, and each of its steps returns 0 on failure. The steps
 * depend on their order, because the translation is built from the scale in force. Object points
 * are plain pointers that this code never deletes.
 */
#include "fitting/affine.h"

#include "features/object_point.h"
#include "model/archive_read.h"
#include "numerics/matrix_double.h"
#include "platform/views/v_archiver.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(Affine, BasicAffine)

namespace {

// Scale points closer together than this count as one point, which keeps ComputeScale from
// dividing by almost zero.
constexpr double kTiny = 1e-10;

}  // namespace

Affine::Affine() {
    Reset();
}

// The copy refers to the same object points as the source; none of them is cloned.
Affine::Affine(const Affine& other) : BasicAffine(other) {
    Reset();
    double d;
    ObjectPoint *p1, *p2, *x, *y, *z, *o;
    int pair;
    Point3DDouble c;
    other.GetScaleDefinition(d, p1, p2);
    SetScaleDefinition(d, p1, p2);
    other.GetAxesDefinition(pair, x, y, z);
    SetAxesDefinition(pair, x, y, z);
    other.GetOriginDefinition(c, o);
    SetOriginDefinition(c, o);
    needsUpdate = 1;
}

void Affine::Reset() {
    distance = 1.0;
    scalePoint1 = scalePoint2 = originPoint = nullptr;
    xAxisPoint = yAxisPoint = zAxisPoint = nullptr;
    originCoordinates = Point3DDouble(0.0, 0.0, 0.0);
    axesPair = kXY;
    needsUpdate = 1;
}

void Affine::SetScaleDefinition(double d, ObjectPoint* p1, ObjectPoint* p2) {
    distance = d;
    scalePoint1 = p1;
    scalePoint2 = p2;
    needsUpdate = 1;
}

void Affine::GetScaleDefinition(double& d, ObjectPoint*& p1, ObjectPoint*& p2) const {
    d = distance;
    p1 = scalePoint1;
    p2 = scalePoint2;
}

void Affine::SetAxesDefinition(int pair, ObjectPoint* x, ObjectPoint* y, ObjectPoint* z) {
    axesPair = pair;
    xAxisPoint = x;
    yAxisPoint = y;
    zAxisPoint = z;
    needsUpdate = 1;
}

void Affine::GetAxesDefinition(int& pair, ObjectPoint*& x, ObjectPoint*& y, ObjectPoint*& z) const {
    pair = axesPair;
    x = xAxisPoint;
    y = yAxisPoint;
    z = zAxisPoint;
}

void Affine::SetOriginDefinition(const Point3DDouble& coordinates, ObjectPoint* point) {
    originCoordinates = coordinates;
    originPoint = point;
    needsUpdate = 1;
}

void Affine::GetOriginDefinition(Point3DDouble& coordinates, ObjectPoint*& point) const {
    coordinates = originCoordinates;
    point = originPoint;
}

// Gives the address of the member, so a caller can replace the point as well as read it. The table
// order is the definition index: 2 must stay originPoint.
ObjectPoint** Affine::DefinitionSlot(int index) {
    if (index < 0 || index >= kDefinitions) return nullptr;
    ObjectPoint** slots[kDefinitions] = {&scalePoint1, &scalePoint2, &originPoint,
                                         &xAxisPoint,  &yAxisPoint,  &zAxisPoint};
    return slots[index];
}

ObjectPoint* Affine::GetDefinition(int index) const {
    // Checked here as well, because DefinitionSlot answers null outside the range and its result
    // is dereferenced below.
    if (index < 0 || index >= kDefinitions) return nullptr;
    return *const_cast<Affine*>(this)->DefinitionSlot(index);
}

// Stops at the first step that returns 0; what the earlier steps have set by then stays set.
int Affine::ComputeParameters() {
    return ComputeScale() && ComputeTranslation() && ComputeRotation() ? 1 : 0;
}

// Without both scale points nothing is computed: a scale computed earlier
// stays in force.
int Affine::ComputeScale() {
    if (!scalePoint1 || !scalePoint2) return 1;
    Point3DDouble P1, P2;
    if (!DefiningCoordinates(scalePoint1, P1) || !DefiningCoordinates(scalePoint2, P2)) return 0;
    const double d = (P1 - P2).norm();
    if (d < kTiny) return 0;
    // Known distance over measured distance: points 2 apart with a distance of 5 give a scale of
    // 2.5.
    SetScale(distance / d);
    return 1;
}

// As the scale: without an origin point translations computed earlier stay.
int Affine::ComputeTranslation() {
    if (!originPoint) return 1;
    Point3DDouble O;
    if (!DefiningCoordinates(originPoint, O)) return 0;
    double s = 1.0;
    GetScale(s);
    Point3DDouble pre = O;
    // The shift is in scaled units: s = 0.5 and O = (10, 0, 0) give (-5, 0, 0), which cancels the
    // scaled origin point.
    pre *= -s;
    // Origin coordinates other than zero come only from stored records: they
    // keep the form those records were made with.
    pre += originCoordinates;
    SetTranslations(pre, originCoordinates);
    return 1;
}

// The first axis point fixes its axis exactly; the second only fixes the plane, so it need not lie
// at a right angle to the first.
int Affine::ComputeRotation() {
    ObjectPoint* first = nullptr;
    ObjectPoint* second = nullptr;
    // In each pair the second axis follows the first in the cycle X, Y, Z, X, which keeps the
    // frame right-handed.
    switch (axesPair) {
        case kXY:
            first = xAxisPoint, second = yAxisPoint;
            break;
        case kYZ:
            first = yAxisPoint, second = zAxisPoint;
            break;
        case kZX:
            first = zAxisPoint, second = xAxisPoint;
            break;
        default:
            return 0;
    }
    // Unlike the scale and translations, an earlier rotation does not survive missing points: it
    // is replaced by the identity.
    if (!originPoint || !first || !second) {
        MatrixDouble identity(3, 3);
        identity.zero();
        for (int i = 1; i <= 3; ++i) identity(i, i) = 1.0;
        SetRotation(&identity);
        return 1;
    }
    Point3DDouble O, A, B;
    if (!DefiningCoordinates(originPoint, O) || !DefiningCoordinates(first, A) ||
        !DefiningCoordinates(second, B))
        return 0;
    Point3DDouble a = A - O;
    Point3DDouble b = B - O;
    Point3DDouble n = a.cross(b);
    // The part of b perpendicular to a, up to length: a = (2, 0, 0) and b = (1, 1, 0) give n = (0,
    // 0, 2) and c = (0, 4, 0).
    Point3DDouble c = n.cross(a);
    if (!n.normalize() || !a.normalize() || !b.normalize() || !c.normalize()) return 0;
    // One row for each pair, in the order of the enum, listing the X, Y and Z directions. For kYZ,
    // a is Y and c is Z, so the normal n is X.
    const Point3DDouble* columns[3][3] = {{&a, &c, &n}, {&n, &a, &c}, {&c, &n, &a}};
    MatrixDouble R(3, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 1; i <= 3; ++i) R(i, j + 1) = (*columns[axesPair][j])(i);
    SetRotation(&R);
    return 1;
}

// The order written here is the order getFrom reads; a change to one needs the same change in the
// other and a new version number.
void Affine::putTo(VArchiver& archive) {
    archive.putDouble(1.1);
    archive.putDouble(distance);
    archive.putObject(scalePoint1);
    archive.putObject(scalePoint2);
    archive.putObject(&originCoordinates);
    archive.putObject(originPoint);
    archive.putInt(axesPair);
    archive.putObject(xAxisPoint);
    archive.putObject(yAxisPoint);
    archive.putObject(zAxisPoint);
    BasicAffine::putTo(archive);
}

void Affine::getFrom(VArchiver& archive) {
    const double version = CheckStoredVersion(archive, &AffineCls, 1.0, 1.1);
    archive.getDouble(distance);
    scalePoint1 = ReadReference<ObjectPoint>(archive, ObjectPointCls);
    scalePoint2 = ReadReference<ObjectPoint>(archive, ObjectPointCls);
    archive.getObject(&originCoordinates);
    originPoint = ReadReference<ObjectPoint>(archive, ObjectPointCls);
    archive.getInt(axesPair);
    // Only judged while the archive is still good, so a failed read is not tested as if it had
    // delivered a pair.
    if (archive.ok() && (axesPair < kXY || axesPair > kZX)) archive.markDamaged();
    xAxisPoint = ReadReference<ObjectPoint>(archive, ObjectPointCls);
    yAxisPoint = ReadReference<ObjectPoint>(archive, ObjectPointCls);
    zAxisPoint = ReadReference<ObjectPoint>(archive, ObjectPointCls);
    // The base part comes last and is absent from version 1.0 records, so reading it there would
    // run into whatever follows.
    if (version > 1.0) BasicAffine::getFrom(archive);
    needsUpdate = 1;
}
