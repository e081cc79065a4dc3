/*
 * Stores a named point and keeps each live instance on a shared registry. Each constructor adds
 * the object and the destructor takes it off through the same slot. Reading accepts three record
 * versions and numbers points that arrive without a name.
 */
#include "features/geom_point.h"

#include "features/feature_archive.h"
#include "model/live_registry.h"
#include "numerics/point_3d_double.h"
#include "platform/win32/resources.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(GeomPoint, GeomFeature)

namespace {
// Names the unnamed points read from files; never reset while the program runs.
int unnamedPointCounter = 1;

LiveRegistry& Members() {
    static LiveRegistry members;
    return members;
}
}  // namespace

GeomPoint::GeomPoint() {
    colour = 0;
    Members().add(this, registryPlace);
}

GeomPoint::GeomPoint(Point3DDouble* position) {
    AddVertex(position);
    Members().add(this, registryPlace);
}

GeomPoint::GeomPoint(const GeomPoint& other)
    : GeomFeature(), precision(other.precision), name(other.name) {
    // The copy gets its own vertex object, so isEqual tells it apart from the original.
    if (Point3DDouble* p = other.GetPoint()) AddVertex(new Point3DDouble(*p));
    Members().add(this, registryPlace);
}

GeomPoint::~GeomPoint() {
    Members().removeSame(this, registryPlace);
}

const LiveRegistry& GeomPoint::Registry() {
    return Members();
}

bool GeomPoint::isEqual(const VObject* other) const {
    if (!other || !other->isA(GeomPointCls)) return false;
    const Point3DDouble* mine = GetPoint();
    // Without a vertex a point equals nothing, not even itself.
    return mine && static_cast<const GeomPoint*>(other)->GetPoint() == mine;
}

void GeomPoint::putTo(VArchiver& archive) {
    archive << 1.2;
    GeomFeature::putTo(archive);
    archive.putObject(&name);
    archive << precision;
}

void GeomPoint::getFrom(VArchiver& archive) {
    double version = CheckStoredVersion(archive, &GeomPointCls, 1.0, 1.2);
    GeomFeature::getFrom(archive);
    // Version 1.0 stores neither name nor precision, and 1.1 only the name; absent fields keep
    // their present values.
    if (version >= 1.1 && !ReadInto(archive, name)) return;
    if (version >= 1.2) archive >> precision;
    // A damaged read must not use up a number.
    if (!archive.isDamaged() && name.view().empty()) {
        name.prints(win32::loadString(935).c_str(), unnamedPointCounter);
        ++unnamedPointCounter;
    }
}
