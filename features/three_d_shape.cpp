/*
 * Keeps one list of vertices that faces, lines and points refer to, so an edit of a vertex shows
 * in each feature that uses it. The Add methods append a feature and pass its vertices to
 * ShareVertex, which swaps each for the shape's vertex of equal coordinates or, when there is
 * none, adds it to the list. The geometric changes therefore walk the vertex list alone. Reading
 * rebuilds the lists in the order putTo wrote them, takes ownership from the archive, adopts
 * vertices that only features name, and ends with NameVertices. FreeContents serves both the
 * destructor and the start of a read.
 */
#include "features/three_d_shape.h"

#include "platform/views/v_archiver.h"

#include "features/feature_archive.h"
#include "features/geom_line.h"
#include "features/geom_point.h"
#include "features/polygon_data.h"
#include "model/live_registry.h"
#include "numerics/extents.h"
#include "numerics/point_3d_double.h"
#include "platform/mfc/c_not_supported_exception.h"
#include "platform/views/v_path_string.h"
#include "services/check_version.h"
#include "services/units.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

VANTREL_DEFINE_CLASS(ThreeDShape, VObject)

namespace {
// Exact comparison with no tolerance, so 1.0 and 1.0000001 stay two vertices. 0.0 equals -0.0, and
// a coordinate that is not a number matches nothing, not even itself.
bool SameCoordinates(const Point3DDouble& a, const Point3DDouble& b) {
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

// A list that the archive's discard has already freed is only forgotten; deleting it again would
// be a double free. The pointer is null afterwards in each case, so a second call does nothing.
void FreeList(VOrdCollect*& list) {
    if (VArchiver::freedByDiscard(list)) list = nullptr;
    if (!list) return;
    list->freeAll();
    delete list;
    list = nullptr;
}
}  // namespace

// The shape's vertices by their coordinates, the first in list order for
// each, for the feature sharing of long lists.
class ThreeDShape::VertexIndex {
  public:
    // Members are hashed by the coordinates they have when added, so none of them may move while
    // the index is in use. The callers build one for a single call and drop it at the end.
    explicit VertexIndex(const VOrdCollect* vertices) {
        if (!vertices) return;
        for (VObject* v : *vertices)
            if (v) Add(static_cast<Point3DDouble*>(v));
    }
    // Keeps the vertex already there for these coordinates.
    void Add(Point3DDouble* vertex) { byPosition.insert(vertex); }
    Point3DDouble* Find(Point3DDouble* position) const {
        auto found = byPosition.find(position);
        return found == byPosition.end() ? nullptr : *found;
    }

  private:
    struct Hash {
        std::size_t operator()(const Point3DDouble* p) const {
            std::size_t h = 0;
            for (double c : {p->x(), p->y(), p->z()}) {
                // 0.0 and -0.0 are the same coordinate.
                if (c == 0.0) c = 0.0;
                // Apart from the two zeros, doubles that compare equal have equal bits, so
                // vertices that Same calls equal get the same hash, as the set requires.
                std::uint64_t bits = 0;
                std::memcpy(&bits, &c, sizeof bits);
                h = h * 1000003u ^ std::hash<std::uint64_t>()(bits);
            }
            return h;
        }
    };
    struct Same {
        bool operator()(const Point3DDouble* a, const Point3DDouble* b) const {
            return SameCoordinates(*a, *b);
        }
    };
    std::unordered_set<Point3DDouble*, Hash, Same> byPosition;
};

ThreeDShape::ThreeDShape() = default;

ThreeDShape::ThreeDShape(const char* shapeName) : name(new VString(shapeName ? shapeName : "")) {}

// No field is copied before the throw, so two shapes never own the same lists.
ThreeDShape::ThreeDShape(const ThreeDShape& other) : VObject(other) {
    AfxThrowNotSupportedException();
}

// Assignment is refused whatever the source, itself included.
// NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
ThreeDShape& ThreeDShape::operator=(const ThreeDShape&) {
    AfxThrowNotSupportedException();
}

ThreeDShape::~ThreeDShape() {
    FreeContents();
}

// Leaves an empty shape that can be filled again, with each pointer null and both counts zero. The
// value of kind stays as it was.
void ThreeDShape::FreeContents() {
    // The features first: they only hold the vertices, which go last.
    FreeList(faces);
    FreeList(lines);
    FreeList(points);
    FreeList(vertices);
    VArchiver::deleteHeld(name);
    name = nullptr;
    faceCount = 0;
    vertexCount = 0;
}

// The shape owns the vertex from here on. Nothing looks for an equal one already in the list;
// ShareVertex does that before it calls this.
void ThreeDShape::AddVertex(Point3DDouble* vertex) {
    if (!vertices) vertices = new VOrdCollect;
    vertices->add(vertex);
    ++vertexCount;
}

// Makes one vertex of a feature a member of the shape's list. If an equal vertex is there, the
// feature is pointed at it; if not, the feature's own vertex joins the list and the index, so that
// later features find it. Without an index the search is FindVertex's walk, which gives the same
// answer.
void ThreeDShape::ShareVertex(GeomFeature* feature, int index, VertexIndex* byPosition) {
    Point3DDouble* own = feature->GetVertex(index);
    if (!own) return;
    Point3DDouble* shared = byPosition ? byPosition->Find(own) : FindVertex(*own);
    // The feature already uses the shape's vertex, so there is nothing to replace or add.
    if (shared == own) return;
    if (shared) {
        feature->ReplaceVertex(index, shared);
    } else {
        AddVertex(own);
        if (byPosition) byPosition->Add(own);
    }
}

void ThreeDShape::AddFace(PolygonData* face) {
    if (!faces) faces = new VOrdCollect;
    faces->add(face);
    ++faceCount;
    // A triangle (0,0,0), (1,0,0), (1,1,0) in an empty shape adds three vertices. A second one
    // (0,0,0), (1,1,0), (0,1,0) adds only its last corner, which makes four.
    for (int i = 0; i < face->NumVertices(); ++i) ShareVertex(face, i);
}

void ThreeDShape::AddLine(GeomLine* line) {
    if (!lines) lines = new VOrdCollect;
    lines->add(line);
    ShareVertex(line, 0);
    ShareVertex(line, 1);
}

void ThreeDShape::AddPoint(GeomPoint* point) {
    if (!points) points = new VOrdCollect;
    points->add(point);
    ShareVertex(point, 0);
}

void ThreeDShape::AddFaces(const std::vector<PolygonData*>& added) {
    if (added.empty()) return;
    if (!faces) faces = new VOrdCollect;
    // Built once from the vertices there are, then kept up to date by ShareVertex, so the corners
    // of one added face are found by the next. Calling AddFace in a loop would walk the whole
    // vertex list for each corner.
    VertexIndex byPosition(vertices);
    for (PolygonData* face : added) {
        faces->add(face);
        ++faceCount;
        for (int i = 0; i < face->NumVertices(); ++i) ShareVertex(face, i, &byPosition);
    }
}

void ThreeDShape::AddPoints(const std::vector<GeomPoint*>& added) {
    if (added.empty()) return;
    if (!points) points = new VOrdCollect;
    VertexIndex byPosition(vertices);
    for (GeomPoint* point : added) {
        points->add(point);
        ShareVertex(point, 0, &byPosition);
    }
}

// Returns the first match in list order, the same one VertexIndex keeps, so both ways of sharing
// pick the same vertex.
Point3DDouble* ThreeDShape::FindVertex(const Point3DDouble& position) const {
    if (!vertices) return nullptr;
    for (VObject* v : *vertices) {
        auto* p = static_cast<Point3DDouble*>(v);
        if (p && SameCoordinates(*p, position)) return p;
    }
    return nullptr;
}

// Two faces, one line and one point give 4. A list that was never created counts as zero.
int ThreeDShape::GetNumPolygons() const {
    return faceCount + (lines ? lines->count() : 0) + (points ? points->count() : 0);
}

Point3DDouble* ThreeDShape::GetVertex(int index) const {
    return vertices ? static_cast<Point3DDouble*>(vertices->idAt(index)) : nullptr;
}

PolygonData* ThreeDShape::GetFace(int index) const {
    return faces ? static_cast<PolygonData*>(faces->idAt(index)) : nullptr;
}

int ThreeDShape::IndexOfVertex(const Point3DDouble* vertex) const {
    return vertices ? vertices->indexOfSame(vertex) : -1;
}

int ThreeDShape::IndexOfFace(const PolygonData* face) const {
    return faces ? faces->indexOfSame(face) : -1;
}

// Measures the vertex list, so a vertex that no feature uses still widens the box.
Extents ThreeDShape::GetExtents() const {
    Extents e;
    if (vertices)
        for (VObject* v : *vertices)
            if (v) e.Add(*static_cast<Point3DDouble*>(v));
    return e;
}

bool ThreeDShape::IsPlgShape() const {
    if (!name) return false;
    std::string text = name->str();
    std::size_t slash = text.find_last_of('/');
    std::size_t dot = text.find_last_of('.');
    // A dot before the last slash belongs to a folder: "a.plg/model" has no extension, while
    // "a/model.plg" has one.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = text.substr(dot + 1);
    // toupper is undefined for negative values, which a plain char may hold, hence the step
    // through unsigned char.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == "PLG";
}

// Walks the vertices in list order, finds or creates the point on each, and names it if its name
// is empty. The counter advances only when a name is given: with vertices whose points are "A",
// unnamed and missing, the last two become "_c1" and "_c2".
void ThreeDShape::NameVertices() {
    int counter = 1;
    if (!vertices) return;
    // The first named point on each vertex, as FindPointAt finds it.
    std::unordered_map<const Point3DDouble*, GeomPoint*> pointAt;
    // emplace keeps the entry already there, so the earliest point in the list wins when several
    // lie on one vertex.
    if (points)
        for (VObject* m : *points)
            if (auto* p = static_cast<GeomPoint*>(m)) pointAt.emplace(p->GetPoint(), p);
    std::unique_ptr<VertexIndex> byPosition;
    // AddPoint may append nothing to the vertices (the copy is shared away),
    // so the walk by index sees exactly the vertices there were.
    for (int i = 0; i < vertices->count(); ++i) {
        auto* vertex = static_cast<Point3DDouble*>(vertices->idAt(i));
        if (!vertex) continue;
        auto at = pointAt.find(vertex);
        GeomPoint* point = at == pointAt.end() ? nullptr : at->second;
        if (!point) {
            // Built at the first vertex that lacks a point, so a shape whose vertices all have one
            // never pays for the index.
            if (!byPosition) byPosition = std::make_unique<VertexIndex>(vertices);
            point = new GeomPoint(new Point3DDouble(*vertex));
            if (!points) points = new VOrdCollect;
            points->add(point);
            ShareVertex(point, 0, byPosition.get());
            // Recorded after the sharing, because only then does GetPoint give the shape's vertex
            // instead of the temporary copy.
            pointAt.emplace(point->GetPoint(), point);
        }
        if (point->GetName().view().empty()) {
            point->GetName().prints("_c%d", counter);
            ++counter;
        }
    }
}

// Compares the vertex object, not its coordinates; an equal vertex from outside the shape finds
// nothing.
GeomPoint* ThreeDShape::FindPointAt(const Point3DDouble* vertex) const {
    if (!points) return nullptr;
    for (VObject* m : *points) {
        auto* p = static_cast<GeomPoint*>(m);
        if (p && p->GetPoint() == vertex) return p;
    }
    return nullptr;
}

bool ThreeDShape::HoldsPoint(const GeomPoint* point) const {
    return points && points->indexOfSame(point) >= 0;
}

// Works in two passes: the first collects the stray points and their vertices while the points can
// still be read, the second deletes. With P named twice and Q once, both on vertex V, the result
// is P, Q and V deleted once each.
void ThreeDShape::FreeStrayPoints(const ThreeDShape* shape, const std::vector<GeomPoint*>& named) {
    std::unordered_set<GeomPoint*> stray;
    std::vector<GeomPoint*> order;
    std::unordered_set<VObject*> vertexSeen;
    std::vector<VObject*> strayVertices;
    for (GeomPoint* p : named) {
        // A point whose shape has gone is no longer there to free.
        if (!p || !GeomPoint::Registry().findSame(p) || (shape && shape->HoldsPoint(p)) ||
            !stray.insert(p).second)
            continue;
        // The vector keeps the order in which the points were named; the set beside it only
        // filters repeats.
        order.push_back(p);
        if (VOrdCollect* vs = p->GetVertices())
            for (VObject* v : *vs)
                if (v && !(shape && shape->IndexOfVertex(static_cast<Point3DDouble*>(v)) >= 0) &&
                    vertexSeen.insert(v).second)
                    strayVertices.push_back(v);
    }
    // The points first: they only hold their vertices.
    for (GeomPoint* p : order) delete p;
    for (VObject* v : strayVertices) delete v;
}

// The match is exact, case included. Empty text finds nothing, even if the shape holds points
// without a name.
GeomPoint* ThreeDShape::FindPointByName(const VString& text) const {
    if (!points || text.view().empty()) return nullptr;
    for (VObject* m : *points) {
        auto* p = static_cast<GeomPoint*>(m);
        if (p && p->GetName().view() == text.view()) return p;
    }
    return nullptr;
}

GeomPoint* ThreeDShape::FindNearestPoint(const Point3DDouble& position, double maxDistance) const {
    if (!points) return nullptr;
    GeomPoint* best = nullptr;
    double bestDistance = 0.0;
    for (VObject* m : *points) {
        auto* p = static_cast<GeomPoint*>(m);
        if (!p || !p->GetPoint()) continue;
        double distance = (*p->GetPoint() - position).norm();
        // The limit itself is excluded, so a maxDistance of 0 finds nothing. The negated form also
        // rejects a distance that is not a number.
        if (maxDistance >= 0.0 && !(distance < maxDistance)) continue;
        // Strictly less, so the earlier point in the list wins a tie.
        if (!best || distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    return best;
}

void ThreeDShape::SetPrecisionWhereUnset(double precision) {
    if (!points) return;
    for (VObject* m : *points) {
        auto* p = static_cast<GeomPoint*>(m);
        // A magnitude below 1e-10 counts as unset: 1e-11 is replaced, while -0.01 is kept because
        // the test ignores the sign.
        if (p && std::fabs(p->GetPrecision()) < 1e-10) p->SetPrecision(precision);
    }
}

// Goes through the shape's vertices and not through the features, so a vertex shared by several
// faces is converted once.
void ThreeDShape::ConvertToMetres(const Units& units) {
    if (vertices)
        for (VObject* v : *vertices) {
            auto* p = static_cast<Point3DDouble*>(v);
            if (!p) continue;
            p->x() = units.ToMetres(p->x());
            p->y() = units.ToMetres(p->y());
            p->z() = units.ToMetres(p->z());
        }
    // A precision is a length too; a negative one (fixed) keeps its sign.
    if (points)
        for (VObject* m : *points) {
            auto* p = static_cast<GeomPoint*>(m);
            if (p) p->SetPrecision(units.ToMetres(p->GetPrecision()));
        }
}

void ThreeDShape::Translate(const Point3DDouble& offset) {
    if (!vertices) return;
    for (VObject* v : *vertices)
        if (v) *static_cast<Point3DDouble*>(v) += offset;
}

void ThreeDShape::FitInto(const Extents& box) {
    Extents own = GetExtents();
    // Without an extent on both sides there is no centre or scale to work with, so the shape stays
    // as it is.
    if (own.IsEmpty() != 0 || box.IsEmpty() != 0) return;
    const Point3DDouble size = own.Size();
    const Point3DDouble room = box.Size();
    // The largest uniform scale at which every extent fits; an axis of no
    // size sets no limit.
    double factor = -1;
    for (int axis = 1; axis <= 3; ++axis) {
        if (size(axis) <= 0) continue;
        const double f = room(axis) / size(axis);
        // The smallest ratio wins. A shape of size (2, 1, 0) in a box of (4, 4, 4) gives 2, then
        // 4, and skips the flat axis, so the factor is 2.
        if (factor < 0 || f < factor) factor = f;
    }
    // No axis has a size, as with a single vertex; the shape is then only moved to the box's
    // centre.
    if (factor < 0) factor = 1;
    const Point3DDouble from = own.Center();
    const Point3DDouble to = box.Center();
    if (!vertices) return;
    for (VObject* v : *vertices) {
        if (!v) continue;
        auto& p = *static_cast<Point3DDouble*>(v);
        p = Point3DDouble(to.x() + (p.x() - from.x()) * factor,
                          to.y() + (p.y() - from.y()) * factor,
                          to.z() + (p.z() - from.z()) * factor);
    }
}

// Turns about the origin, not the shape's centre, so a shape away from the origin also changes
// place.
void ThreeDShape::Rotate(double omegaDegrees, double phiDegrees, double kappaDegrees) {
    if (!vertices) return;
    const double kPi = 3.141592653589793;
    double o = omegaDegrees * kPi / 180.0, p = phiDegrees * kPi / 180.0,
           k = kappaDegrees * kPi / 180.0;
    double so = std::sin(o), co = std::cos(o), sp = std::sin(p), cp = std::cos(p), sk = std::sin(k),
           ck = std::cos(k);
    // The product of three turns, applied to a vertex in the order omega about x, phi about y,
    // kappa about z. With kappa 90 and the others 0, (1,0,0) goes to (0,-1,0).
    const double m[3][3] = {
        {cp * ck, co * sk + so * sp * ck, so * sk - co * sp * ck},
        {-cp * sk, co * ck - so * sp * sk, so * ck + co * sp * sk},
        {sp, -so * cp, co * cp},
    };
    for (VObject* v : *vertices) {
        auto* q = static_cast<Point3DDouble*>(v);
        if (!q) continue;
        // The old coordinates are kept aside, since each new one needs all three and the writes
        // below overwrite them.
        double x = q->x(), y = q->y(), z = q->z();
        q->x() = m[0][0] * x + m[0][1] * y + m[0][2] * z;
        q->y() = m[1][0] * x + m[1][1] * y + m[1][2] * z;
        q->z() = m[2][0] * x + m[2][1] * y + m[2][2] * z;
    }
}

// The order is the file format, and getFrom must read the same sequence. The vertices precede the
// features, so a feature's record can refer back to vertices already written. The lines and points
// come last because version 1.0 ends at kind.
void ThreeDShape::putTo(VArchiver& archive) {
    archive << 1.1;
    archive << vertexCount << faceCount;
    archive.putObject(vertices);
    archive.putObject(faces);
    archive.putObject(name);
    archive << kind;
    archive.putObject(lines);
    archive.putObject(points);
}

// Seeds a set with the shape's vertices, then passes over the vertices of each feature; a vertex
// new to the set must be claimed from the archive before the shape may own it. Returns false when
// a claim fails, and the caller then stops reading.
bool ThreeDShape::AdoptFeatureVertices(VArchiver& archive) {
    std::unordered_set<const VObject*> own;
    if (vertices)
        for (VObject* v : *vertices) own.insert(v);
    for (VOrdCollect* list : {faces, lines, points}) {
        if (!list) continue;
        for (VObject* m : *list) {
            VOrdCollect* vs = static_cast<GeomFeature*>(m)->GetVertices();
            if (!vs) continue;
            // A vertex that only a feature names joins the shape's (a file
            // written by this program never has one).
            for (VObject* v : *vs)
                if (own.insert(v).second) {
                    if (!archive.claimCreated(v)) return false;
                    AddVertex(static_cast<Point3DDouble*>(v));
                }
        }
    }
    return true;
}

void ThreeDShape::getFrom(VArchiver& archive) {
    double version = CheckStoredVersion(archive, &ThreeDShapeCls, 1.0, 1.1);
    FreeContents();
    // Held aside until the end, so a read that stops early does not leave the file's counts in the
    // shape.
    int storedVertices = 0, storedFaces = 0;
    archive >> storedVertices >> storedFaces;
    // Reads one list and claims each member for the shape. Null is also the answer for a list
    // stored as null, so the calls below ask isDamaged to tell a failure from an absent list.
    auto readOwning = [&](const VClass& memberCls) -> VOrdCollect* {
        VOrdCollect* list = GetOwnedList(archive, memberCls);
        if (!list) return nullptr;
        for (VObject* m : *list)
            if (!archive.claimCreated(m)) {
                // The read is damaged now: its discard deletes the list,
                // which it made, and the members. Deleting the list here
                // would have the discard delete it a second time.
                list->removeAll();
                return nullptr;
            }
        return list;
    };
    vertices = readOwning(Point3DDoubleCls);
    if (archive.isDamaged()) return;
    faces = readOwning(PolygonDataCls);
    if (archive.isDamaged()) return;
    name = ReadReference<VString>(archive, VStringCls);
    // A name that could not be claimed is not the shape's to delete, so the pointer is dropped.
    if (name && !archive.claimCreated(name)) name = nullptr;
    if (archive.isDamaged()) return;
    archive >> kind;
    if (version >= 1.1) {
        lines = readOwning(GeomLineCls);
        if (archive.isDamaged()) return;
        points = readOwning(GeomPointCls);
        if (archive.isDamaged()) return;
    }
    if (!AdoptFeatureVertices(archive)) return;
    vertexCount = storedVertices;
    faceCount = storedFaces;
    // Runs last because it needs the complete vertex and point lists. A 1.0 file brings no points,
    // so each of its vertices gets one here.
    NameVertices();
}
