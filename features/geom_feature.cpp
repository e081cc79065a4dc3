/*
 * Keeps a lazily created list of vertex pointers with a colour, and stores both as one versioned
 * record. Appending, replacing and reading all work on that one list, and a missing list counts as
 * empty. Reading fetches the colour first, then swaps the list in.
 */
#include "features/geom_feature.h"

#include "platform/views/v_archiver.h"

#include "features/feature_archive.h"
#include "numerics/extents.h"
#include "numerics/point_3d_double.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(GeomFeature, VObject)

GeomFeature::GeomFeature() = default;

GeomFeature::~GeomFeature() {
    VArchiver::deleteHeld(points);
}

void GeomFeature::AddVertex(Point3DDouble* vertex) {
    if (!points) points = new VOrdCollect;
    points->add(vertex);
}

Point3DDouble* GeomFeature::GetVertex(int i) const {
    return points ? static_cast<Point3DDouble*>(points->idAt(i)) : nullptr;
}

int GeomFeature::NumVertices() const {
    return points ? points->count() : 0;
}

void GeomFeature::ReplaceVertex(int i, Point3DDouble* vertex) {
    if (!points) return;
    VObject* old = points->removeAt(i);
    // Putting the same object back must not delete it, because it is inserted again below.
    if (old != vertex) delete old;
    points->insertAt(i, vertex);
}

Extents GeomFeature::GetExtents() const {
    Extents e;
    if (points)
        for (VObject* v : *points)
            if (v) e.Add(*static_cast<Point3DDouble*>(v));
    return e;
}

VOrdCollect* GeomFeature::ReadVertexList(VArchiver& archive) {
    return GetOwnedList(archive, Point3DDoubleCls);
}

void GeomFeature::TakeVertexList(VOrdCollect* list) {
    delete points;
    points = list;
}

void GeomFeature::putTo(VArchiver& archive) {
    archive << 1.0;
    archive << colour;
    archive.putObject(points);
}

void GeomFeature::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &GeomFeatureCls, 1.0, 1.0);
    archive >> colour;
    // A damaged list and a stored null record both arrive here as null, leaving no vertices.
    TakeVertexList(ReadVertexList(archive));
}
