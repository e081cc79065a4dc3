/*
 * Computes a polygon's normal, gathers its vertices with those of its linked polygons, and shifts
 * them along one coordinate axis. MoveAlongAxis ties the rest together: GetNormal decides the
 * axis, AllPoints supplies the vertices, and the shift changes those point objects in place. The
 * links are archived with the polygon.
 */
#include "features/polygon_data.h"

#include "platform/views/v_archiver.h"

#include "features/feature_archive.h"
#include "numerics/point_3d_double.h"
#include "services/assertion.h"
#include "services/check_version.h"

#include <cmath>

VANTREL_DEFINE_CLASS(PolygonData, GeomFeature)

namespace {
bool SameCoordinates(const Point3DDouble& a, const Point3DDouble& b) {
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}
}  // namespace

PolygonData::PolygonData() : linked(new VOrdCollect) {}

PolygonData::~PolygonData() {
    VArchiver::deleteHeld(linked);
}

void PolygonData::AddLinkedPolygon(PolygonData* polygon) {
    if (!linked) linked = new VOrdCollect;
    linked->add(polygon);
}

void PolygonData::GetNormal(Point3DDouble& out) const {
    VANTREL_ASSERT(points && points->count() > 2);
    const Point3DDouble& a = *GetVertex(0);
    const Point3DDouble& b = *GetVertex(1);
    const Point3DDouble& c = *GetVertex(2);
    // With A (0,0,0), B (2,0,0) and C (2,3,0) the cross product is (0,0,6), which scales to
    // (0,0,1).
    Point3DDouble n = (b - a).cross(c - b);
    double length = n.norm();
    if (length > 1e-10) n *= 1.0 / length;
    out = n;
}

VOrdCollect* PolygonData::AllPoints() const {
    auto* all = new VOrdCollect;
    if (points)
        for (VObject* v : *points) all->add(v);
    if (!linked) return all;
    for (VObject* l : *linked) {
        const auto* polygon = static_cast<const PolygonData*>(l);
        if (!polygon || !polygon->points) continue;
        for (VObject* v : *polygon->points) {
            if (!v) continue;
            // The search covers what is listed so far, so a corner shared with a linked polygon
            // appears once. Otherwise MoveAlongAxis would add the offset to a shared point object
            // twice.
            bool listed = false;
            for (VObject* have : *all)
                if (have && SameCoordinates(*static_cast<Point3DDouble*>(have),
                                            *static_cast<Point3DDouble*>(v))) {
                    listed = true;
                    break;
                }
            if (!listed) all->add(v);
        }
    }
    return all;
}

void PolygonData::MoveAlongAxis(const Point3DDouble& offset) {
    VANTREL_ASSERT(points->count() > 2);
    Point3DDouble n;
    GetNormal(n);
    bool sx = std::fabs(n.x()) > 1e-10, sy = std::fabs(n.y()) > 1e-10,
         sz = std::fabs(n.z()) > 1e-10;
    // Axis 1, 2 or 3 stands for x, y or z; 0 means an oblique face or no usable normal, and
    // nothing moves. A normal of (0,0,1) with offset (5,6,7) adds 7 to z and leaves x and y.
    int axis = 0;
    if (sx && !sy && !sz) axis = 1;
    if (!sx && sy && !sz) axis = 2;
    if (!sx && !sy && sz) axis = 3;
    if (axis == 0) return;
    VOrdCollect* all = AllPoints();
    for (VObject* v : *all) (*static_cast<Point3DDouble*>(v))(axis) += offset(axis);
    delete all;
}

void PolygonData::putTo(VArchiver& archive) {
    archive << 1.2;
    GeomFeature::putTo(archive);
    archive.putObject(linked);
}

void PolygonData::getFrom(VArchiver& archive) {
    double version = CheckStoredVersion(archive, &PolygonDataCls, 1.0, 1.2);
    if (version >= 1.2) {
        GeomFeature::getFrom(archive);
    } else {
        // The old layout: colour, an unused word and the vertex list, unversioned.
        int unused = 0;
        archive >> colour >> unused;
        TakeVertexList(ReadVertexList(archive));
    }
    if (archive.isDamaged()) return;
    if (version >= 1.1) {
        VOrdCollect* list = GetOwnedList(archive, PolygonDataCls);
        if (archive.isDamaged()) return;
        // The old list is given up after the damage check, so a failed read leaves the existing
        // one in place.
        delete linked;
        linked = list;
    }
    if (!linked) linked = new VOrdCollect;
}
