/*
 * Holds objects made of vertices and polygons, places them through a tree of segments and projects
 * them onto the screen through a view. Edits to a segment change its local matrix, and the update
 * calls carry them into the world matrices that a render reads. renderKernelRender takes vertices
 * to view space, projects them, sorts the polygons by depth, settles a waiting pick and passes the
 * polygons to the back-end. The current view, the pick request and its result sit in one shared
 * state. Matrices are stored as integers and worked on in doubles.
 */
#include "planning/render_kernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "planning/render_back_end.h"
#include "services/assertion.h"

namespace {

// One in 16.16 fixed point, the form of rotation entries, angles, aspect and perspective zoom.
constexpr double kOne = 65536.0;
// A point or line is picked within this many pixels.
constexpr double kPickTolerance = 3.0;

struct KernelState {
    bool running = false;
    RenderKernelView* view = nullptr;
    // Asks the next render to pick; that render clears it.
    bool picking = false;
    double pickX = 0;
    double pickY = 0;
    // Points into the polygon vector of the picked object, so it holds only until that vector
    // moves its elements or the object is deleted.
    RenderKernelPolygon* picked = nullptr;
};

KernelState& State() {
    static KernelState state;
    return state;
}

// A matrix in doubles: rotation (unit scale) and translation.
struct Affine {
    double r[3][3];
    double t[3];
};

// Entries 0 to 8 are the rotation, row by row, scaled by 65536; entries 9 to 11 are the
// translation in plain units. So 32768 in m[0] becomes 0.5, while 32768 in m[9] stays 32768.
Affine ToAffine(const RenderKernelMatrix& m) {
    Affine a{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) a.r[i][j] = m[i * 3 + j] / kOne;
        a.t[i] = m[9 + i];
    }
    return a;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The result has to fit in 32 bits.
std::int32_t Round(double v) {
    return static_cast<std::int32_t>(std::lround(v));
}

// Rotations are rounded to steps of 1/65536 and translations to whole units, so each trip through
// the stored form can add a small error.
RenderKernelMatrix FromAffine(const Affine& a) {
    RenderKernelMatrix m{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i * 3 + j] = Round(a.r[i][j] * kOne);
        m[9 + i] = Round(a.t[i]);
    }
    return m;
}

// The result applies inner first, then outer. The outer rotation also turns the inner translation:
// a quarter turn about z with translation (5, 0, 0), composed with an inner translation of (1, 0,
// 0), gives (5, 1, 0).
Affine Compose(const Affine& outer, const Affine& inner) {
    Affine c{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            c.r[i][j] = 0;
            for (int k = 0; k < 3; ++k) c.r[i][j] += outer.r[i][k] * inner.r[k][j];
        }
        c.t[i] = outer.t[i];
        for (int k = 0; k < 3; ++k) c.t[i] += outer.r[i][k] * inner.t[k];
    }
    return c;
}

// in and out must be different arrays, because out is written while in is still being read.
void Apply(const Affine& a, const double in[3], double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = a.r[i][0] * in[0] + a.r[i][1] * in[1] + a.r[i][2] * in[2] + a.t[i];
}

RenderKernelMatrix Identity() {
    RenderKernelMatrix m{};
    m[0] = m[4] = m[8] = 0x10000;
    return m;
}

// 90 degrees arrive as 5898240, which is 90 * 65536, and leave as pi / 2.
double Radians(std::int32_t fixedDegrees) {
    return fixedDegrees / kOne * std::numbers::pi / 180.0;
}

std::int32_t FixedDegrees(double radians) {
    return static_cast<std::int32_t>(std::lround(radians * 180.0 / std::numbers::pi * kOne));
}

// Ry(pan) Rx(tilt) Rz(roll): the columns are the view's right, up and
// forward axes in the world.
Affine Rotation(double tilt, double pan, double roll) {
    const double ct = std::cos(tilt), st = std::sin(tilt);
    const double cp = std::cos(pan), sp = std::sin(pan);
    const double cr = std::cos(roll), sr = std::sin(roll);
    const Affine ry{{{cp, 0, sp}, {0, 1, 0}, {-sp, 0, cp}}, {0, 0, 0}};
    const Affine rx{{{1, 0, 0}, {0, ct, -st}, {0, st, ct}}, {0, 0, 0}};
    const Affine rz{{{cr, -sr, 0}, {sr, cr, 0}, {0, 0, 1}}, {0, 0, 0}};
    // A point is rolled first, then tilted, then panned. renderKernelMatrixAngles reads the angles
    // back from entries of this product, so the two have to change together.
    return Compose(ry, Compose(rx, rz));
}

// Uses the transpose as the inverse, which holds only for a rotation without scale or skew.
Affine Invert(const Affine& a) {
    Affine inv{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inv.r[i][j] = a.r[j][i];
    for (int i = 0; i < 3; ++i) {
        // Minus the old translation, turned into the new axes, so that a point at a.t maps to the
        // origin.
        inv.t[i] = 0;
        for (int k = 0; k < 3; ++k) inv.t[i] -= inv.r[i][k] * a.t[k];
    }
    return inv;
}

// Works from the top down, since a child's world matrix is built from its parent's new one. The
// parent of the segment it starts at has to be up to date already.
void UpdateWorld(RenderKernelSegment* segment) {
    if (segment->parent == nullptr)
        segment->world = segment->local;
    else
        segment->world =
            FromAffine(Compose(ToAffine(segment->parent->world), ToAffine(segment->local)));
    for (RenderKernelSegment* child : segment->children) UpdateWorld(child);
}

// Counts the edges that a ray from the point towards larger x crosses; an odd number means inside.
// In the square from (0, 0) to (10, 10), the point (5, 5) crosses only the edge at x = 10, so it
// is inside.
bool InsidePolygon(const std::vector<std::array<double, 2>>& points, double x, double y) {
    bool inside = false;
    const std::size_t n = points.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const auto& a = points[i];
        const auto& b = points[j];
        // The first test holds only for an edge that spans the height y, which also keeps the
        // divisor b[1] - a[1] from being zero.
        if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0])
            inside = !inside;
    }
    return inside;
}

// Finds the nearest place on the line as a fraction t from a to b and limits it to the ends. For
// (0, 0) to (10, 0) and the point (13, 4), t is 1.3, cut to 1, and the distance is 5. A segment of
// zero length counts as the point a.
double SegmentDistance(const std::array<double, 2>& a, const std::array<double, 2>& b, double x,
                       double y) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((x - a[0]) * dx + (y - a[1]) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a[0] + t * dx - x, a[1] + t * dy - y);
}

// A point or line has no inside, so it is hit by distance. From three points on, only the inside
// counts, with no tolerance around the edge.
bool Hit(const std::vector<std::array<double, 2>>& points, double x, double y) {
    if (points.size() == 1) return std::hypot(points[0][0] - x, points[0][1] - y) <= kPickTolerance;
    if (points.size() == 2) return SegmentDistance(points[0], points[1], x, y) <= kPickTolerance;
    return InsidePolygon(points, x, y);
}

// One projected polygon waiting for the depth sort. It points at the object's own record, so
// objects must not change during a render.
struct Drawn {
    RenderKernelPolygon* polygon;
    // The mean depth of the vertices in view space; larger is farther away.
    double depth;
    std::size_t order;
    std::vector<std::array<double, 2>> points;
};

}  // namespace

// The two sizes set no limit: objects and lists grow as needed.
void renderKernelInit(int /*maxObjects*/, int /*maxPolygons*/) {
    State().running = true;
}

// Forgets the view, the pick and the running flag. Objects, lists and segments are not freed here
// and have to be deleted by their own calls.
void renderKernelShutdown() {
    State() = KernelState{};
}

bool renderKernelIsRunning() {
    return State().running;
}

// The counts only reserve room, so more can be added later, and a negative count is taken as 0.
// The object lives until renderKernelDeleteObject.
RenderKernelObject* renderKernelNewObject(int /*kind*/, int vertices, int polygons) {
    auto* object = new RenderKernelObject;
    object->vertices.reserve(static_cast<std::size_t>(std::max(vertices, 0)));
    object->polygons.reserve(static_cast<std::size_t>(std::max(polygons, 0)));
    return object;
}

void renderKernelSetObjectOption1(RenderKernelObject* object, int value) {
    object->option1 = value;
}

void renderKernelSetObjectOption2(RenderKernelObject* object, int value) {
    object->option2 = value;
}

// Returns the index that polygons use to refer to this vertex.
int renderKernelAddVertex(RenderKernelObject* object, std::int32_t x, std::int32_t y,
                          std::int32_t z) {
    object->vertices.push_back({x, y, z});
    return static_cast<int>(object->vertices.size()) - 1;
}

// Returns an index and not a pointer, because adding further polygons can move the records in
// memory.
int renderKernelAddPolygon(RenderKernelObject* object, std::uint32_t colour, int vertices) {
    RenderKernelPolygon polygon;
    polygon.object = object;
    polygon.colour = colour;
    polygon.vertices.reserve(static_cast<std::size_t>(std::max(vertices, 0)));
    object->polygons.push_back(std::move(polygon));
    return static_cast<int>(object->polygons.size()) - 1;
}

// Only the polygon index is checked here. A vertex index that is still out of range at a render
// makes that render leave the polygon out.
void renderKernelAddPolygonVertex(RenderKernelObject* object, int polygon, int vertex) {
    VANTREL_ASSERT(polygon >= 0 && polygon < static_cast<int>(object->polygons.size()));
    object->polygons[static_cast<std::size_t>(polygon)].vertices.push_back(vertex);
}

// Rendering reads the highlight flag through polygon.object, and picking returns that pointer, so
// it has to name the object's present address.
void renderKernelFinishObject(RenderKernelObject* object) {
    // Polygons point back at their object; a moved object has moved them.
    for (RenderKernelPolygon& polygon : object->polygons) polygon.object = object;
}

// Reads a name, the vertex and polygon counts, x y z for each vertex, then for each polygon a
// colour, a vertex count and that many indices starting at 0. The name is read but not stored. A
// failure deletes the partly built object and returns null, so the caller gets a complete object
// or none.
RenderKernelObject* renderKernelLoadObject(std::istream& in) {
    auto skip = [&in] {
        // Blank lines and '#' comments may come between the numbers.
        for (;;) {
            in >> std::ws;
            // At the end of the input there is no '#' either, so this returns and the read that
            // follows fails.
            if (in.peek() != '#') return;
            std::string line;
            std::getline(in, line);
        }
    };
    std::string name;
    long vertexCount = 0, polygonCount = 0;
    skip();
    if (!(in >> name)) return nullptr;
    skip();
    in >> vertexCount;
    skip();
    in >> polygonCount;
    // Checked before the counts are cast to int and used to reserve memory.
    if (!in || vertexCount < 0 || polygonCount < 0 || vertexCount > 1000000 ||
        polygonCount > 1000000)
        return nullptr;
    auto* object =
        renderKernelNewObject(0, static_cast<int>(vertexCount), static_cast<int>(polygonCount));
    for (long i = 0; i < vertexCount; ++i) {
        double x = 0, y = 0, z = 0;
        skip();
        in >> x;
        skip();
        in >> y;
        skip();
        in >> z;
        // 2e9 lies below the 32-bit limit of 2147483647, so Round cannot overflow.
        if (!in || std::abs(x) > 2e9 || std::abs(y) > 2e9 || std::abs(z) > 2e9) {
            renderKernelDeleteObject(object);
            return nullptr;
        }
        renderKernelAddVertex(object, Round(x), Round(y), Round(z));
    }
    for (long i = 0; i < polygonCount; ++i) {
        std::string colourText;
        long count = 0;
        skip();
        in >> colourText;
        skip();
        in >> count;
        std::uint32_t colour = 0;
        try {
            // Base 0 accepts decimal, hexadecimal with 0x and octal with a leading 0: 0x20B9 and
            // 8377 give the same word.
            colour = static_cast<std::uint32_t>(std::stoul(colourText, nullptr, 0)) & 0xFFFF;
        } catch (const std::exception&) {
            // Text that is not a number makes stoul throw; failing the stream sends this case
            // through the common check below.
            in.setstate(std::ios::failbit);
        }
        if (!in || count < 1 || count > vertexCount) {
            renderKernelDeleteObject(object);
            return nullptr;
        }
        const int polygon = renderKernelAddPolygon(object, colour, static_cast<int>(count));
        for (long k = 0; k < count; ++k) {
            long index = -1;
            skip();
            in >> index;
            if (!in || index < 0 || index >= vertexCount) {
                renderKernelDeleteObject(object);
                return nullptr;
            }
            renderKernelAddPolygonVertex(object, polygon, static_cast<int>(index));
        }
    }
    renderKernelFinishObject(object);
    return object;
}

// The list, the segment and the pick result may each hold a pointer to the object, so all three
// let go before it is freed. Null is ignored.
void renderKernelDeleteObject(RenderKernelObject* object) {
    if (object == nullptr) return;
    renderKernelRemoveFromList(object);
    renderKernelDetachObject(object);
    if (State().picked != nullptr && State().picked->object == object) State().picked = nullptr;
    delete object;
}

void renderKernelGetObjectSize(const RenderKernelObject* object, int* vertices, int* polygons) {
    if (vertices != nullptr) *vertices = static_cast<int>(object->vertices.size());
    if (polygons != nullptr) *polygons = static_cast<int>(object->polygons.size());
}

// The three outputs are written without a test, so none of them may be null.
void renderKernelGetVertex(const RenderKernelObject* object, int index, std::int32_t* x,
                           std::int32_t* y, std::int32_t* z) {
    VANTREL_ASSERT(index >= 0 && index < static_cast<int>(object->vertices.size()));
    const auto& v = object->vertices[static_cast<std::size_t>(index)];
    *x = v[0];
    *y = v[1];
    *z = v[2];
}

void renderKernelSetVertex(RenderKernelObject* object, int index, std::int32_t x, std::int32_t y,
                           std::int32_t z) {
    VANTREL_ASSERT(index >= 0 && index < static_cast<int>(object->vertices.size()));
    auto& v = object->vertices[static_cast<std::size_t>(index)];
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

// count receives the full number of vertices even when capacity is smaller, so a caller can ask
// with null indices first and then supply an array that is large enough.
void renderKernelGetPolygon(const RenderKernelObject* object, int index, std::uint32_t* colour,
                            int* count, int* indices, int capacity) {
    VANTREL_ASSERT(index >= 0 && index < static_cast<int>(object->polygons.size()));
    const RenderKernelPolygon& polygon = object->polygons[static_cast<std::size_t>(index)];
    if (colour != nullptr) *colour = polygon.colour;
    if (count != nullptr) *count = static_cast<int>(polygon.vertices.size());
    if (indices != nullptr) {
        const int n = std::min(capacity, static_cast<int>(polygon.vertices.size()));
        for (int i = 0; i < n; ++i) indices[i] = polygon.vertices[static_cast<std::size_t>(i)];
    }
}

// The low 16 bits hold the whole colour word, including the highlight in bit 15.
void renderKernelSetPolygonColour(RenderKernelObject* object, int index, std::uint32_t colour) {
    VANTREL_ASSERT(index >= 0 && index < static_cast<int>(object->polygons.size()));
    object->polygons[static_cast<std::size_t>(index)].colour = colour & 0xFFFF;
}

// Gives a sphere in world coordinates: the middle of the bounding box and the distance to the
// farthest vertex. Vertices (0, 0, 0) and (6, 8, 0) without a segment give the centre (3, 4, 0)
// and radius 5. The segment's world matrix has to be up to date. An object without vertices gives
// zeros.
std::int32_t renderKernelGetObjectBounds(const RenderKernelObject* object, std::int32_t* x,
                                         std::int32_t* y, std::int32_t* z) {
    const Affine world =
        object->segment != nullptr ? ToAffine(object->segment->world) : ToAffine(Identity());
    std::vector<std::array<double, 3>> points;
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    for (std::size_t i = 0; i < object->vertices.size(); ++i) {
        const double in[3] = {double(object->vertices[i][0]), double(object->vertices[i][1]),
                              double(object->vertices[i][2])};
        std::array<double, 3> p{};
        Apply(world, in, p.data());
        for (int k = 0; k < 3; ++k) {
            // The first vertex sets both ends; starting from 0 would pull the origin into the box.
            low[k] = i == 0 ? p[k] : std::min(low[k], p[k]);
            high[k] = i == 0 ? p[k] : std::max(high[k], p[k]);
        }
        points.push_back(p);
    }
    double centre[3];
    for (int k = 0; k < 3; ++k) centre[k] = (low[k] + high[k]) / 2;
    double radius = 0;
    for (const auto& p : points)
        radius = std::max(radius, std::hypot(p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]));
    *x = Round(centre[0]);
    *y = Round(centre[1]);
    *z = Round(centre[2]);
    // Rounded up, so that the whole-number radius is not shorter than the distance measured.
    return static_cast<std::int32_t>(std::ceil(radius));
}

std::uint32_t renderKernelGetObjectFlags(const RenderKernelObject* object) {
    return object->flags;
}

// Sets only a flag. The colours are replaced while rendering and not in the polygons, so removing
// the flag brings them back.
void renderKernelHighlightObject(RenderKernelObject* object) {
    object->flags |= kRenderKernelHighlighted;
}

void renderKernelUnhighlightObject(RenderKernelObject* object) {
    object->flags &= ~kRenderKernelHighlighted;
}

RenderKernelObjectList* renderKernelNewObjectList() {
    return new RenderKernelObjectList;
}

// An object is in one list at a time, so it leaves its old list first. It joins at the end, and
// this order decides which of two polygons at equal depth is painted later.
void renderKernelAddToList(RenderKernelObjectList* list, RenderKernelObject* object) {
    if (object == nullptr || object->list == list) return;
    renderKernelRemoveFromList(object);
    list->objects.push_back(object);
    object->list = list;
}

void renderKernelRemoveFromList(RenderKernelObject* object) {
    if (object == nullptr || object->list == nullptr) return;
    auto& objects = object->list->objects;
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
    object->list = nullptr;
}

// The objects are not deleted with the list. Their back pointers are cleared so that deleting them
// later does not reach into freed memory.
void renderKernelDeleteObjectList(RenderKernelObjectList* list) {
    if (list == nullptr) return;
    for (RenderKernelObject* object : list->objects) object->list = nullptr;
    delete list;
}

// The identity as local matrix puts a new segment exactly where its parent is. A parent deletes
// its children along with itself.
RenderKernelSegment* renderKernelNewSegment(RenderKernelSegment* parent) {
    auto* segment = new RenderKernelSegment;
    segment->local = Identity();
    segment->parent = parent;
    if (parent != nullptr) parent->children.push_back(segment);
    UpdateWorld(segment);
    return segment;
}

// An object has one segment at most, so the old one is left first. A null segment only detaches,
// and the vertices then count as world coordinates.
void renderKernelAttachObject(RenderKernelSegment* segment, RenderKernelObject* object) {
    if (object->segment == segment) return;
    renderKernelDetachObject(object);
    object->segment = segment;
    if (segment != nullptr) segment->objects.push_back(object);
}

void renderKernelDetachObject(RenderKernelObject* object) {
    if (object == nullptr || object->segment == nullptr) return;
    auto& objects = object->segment->objects;
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
    object->segment = nullptr;
}

// Changes the local matrix only. The move shows in a render after renderKernelUpdateSegment or
// renderKernelSegmentChanged has rebuilt the world matrices.
void renderKernelMoveSegment(RenderKernelSegment* segment, std::int32_t x, std::int32_t y,
                             std::int32_t z) {
    segment->local[9] = x;
    segment->local[10] = y;
    segment->local[11] = z;
}

void renderKernelSetSegmentMatrix(RenderKernelSegment* segment, const RenderKernelMatrix& matrix) {
    // The rotation only: the position stays where MoveSegment put it.
    std::copy(matrix.begin(), matrix.begin() + 9, segment->local.begin());
}

// The new rotation is the inner one, so it turns about the segment's own axes as they stand now,
// and repeated calls add up. The position is kept.
void renderKernelRotateSegment(RenderKernelSegment* segment, std::int32_t x, std::int32_t y,
                               std::int32_t z, int /*order*/) {
    Affine local = ToAffine(segment->local);
    const double t[3] = {local.t[0], local.t[1], local.t[2]};
    local = Compose(local, Rotation(Radians(x), Radians(y), Radians(z)));
    for (int i = 0; i < 3; ++i) local.t[i] = t[i];
    segment->local = FromAffine(local);
}

void renderKernelUpdateSegment(RenderKernelSegment* segment) {
    // An object not yet placed has no segment to update.
    if (segment != nullptr) UpdateWorld(segment);
}

void renderKernelSegmentChanged(RenderKernelSegment* segment) {
    // Vertices are read at each render; nothing is cached to refresh.
    if (segment != nullptr) UpdateWorld(segment);
}

// Children go first; each one removes itself from this segment's children as it is deleted, which
// is what ends the loop. Objects are detached but not deleted.
void renderKernelDeleteSegment(RenderKernelSegment* segment, int /*flags*/) {
    if (segment == nullptr) return;
    while (!segment->children.empty()) renderKernelDeleteSegment(segment->children.back(), 0);
    for (RenderKernelObject* object : segment->objects) object->segment = nullptr;
    if (segment->parent != nullptr) {
        auto& siblings = segment->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), segment), siblings.end());
    }
    delete segment;
}

// Builds a rotation without roll whose forward axis points along the vector; the length has no
// effect. (0, 0, 5) gives the identity and (5, 0, 0) a pan of 90 degrees.
void renderKernelMatrixFromVector(RenderKernelMatrix& m, std::int32_t x, std::int32_t y,
                                  std::int32_t z) {
    const double fx = x, fy = y, fz = z;
    const double pan = (fx == 0 && fz == 0) ? 0.0 : std::atan2(fx, fz);
    // A positive tilt turns the forward axis towards negative y, hence the minus sign.
    const double tilt = std::atan2(-fy, std::hypot(fx, fz));
    m = FromAffine(Rotation(tilt, pan, 0));
}

void renderKernelMatrixFromAngles(RenderKernelMatrix& m, std::int32_t x, std::int32_t y,
                                  std::int32_t z, int /*sx*/, int /*sy*/, int /*sz*/) {
    m = FromAffine(Rotation(Radians(x), Radians(y), Radians(z)));
}

// Takes the angles out of the product built by Rotation. Entry [1][2] is -sin(tilt); the pairs
// used for pan and roll share the factor cos(tilt), which cancels in atan2.
void renderKernelMatrixAngles(const RenderKernelMatrix& m, std::int32_t* x, std::int32_t* y,
                              std::int32_t* z) {
    // A stored entry slightly beyond 1 would make asin return NaN, so it is clamped.
    const Affine a = ToAffine(m);
    *x = FixedDegrees(std::asin(std::clamp(-a.r[1][2], -1.0, 1.0)));
    *y = FixedDegrees(std::atan2(a.r[0][2], a.r[2][2]));
    *z = FixedDegrees(std::atan2(a.r[1][0], a.r[1][1]));
}

// Works in place: the coordinates are copied before the results overwrite them.
void renderKernelTransformPoint(const RenderKernelMatrix& m, std::int32_t* x, std::int32_t* y,
                                std::int32_t* z) {
    const double in[3] = {double(*x), double(*y), double(*z)};
    double out[3];
    Apply(ToAffine(m), in, out);
    *x = Round(out[0]);
    *y = Round(out[1]);
    *z = Round(out[2]);
}

// The result is complete before it is assigned, so both arguments may be the same matrix. As in
// Invert, the rotation part must have no scale.
void renderKernelInvertMatrix(const RenderKernelMatrix& m, RenderKernelMatrix& inverse) {
    inverse = FromAffine(Invert(ToAffine(m)));
}

// A negative zoom means parallel projection and gives pixels per unit: width 200 and zoom -65536
// make 65536 units 100 pixels. Otherwise the scale is still to be divided by depth: width 200 and
// zoom 0x10000 give 100, so a point with x equal to its depth lands on the edge, 100 pixels from
// the centre.
void renderKernelUpdateScreen(RenderKernelView* view) {
    const double width = view->right - view->left;
    view->screenCentreX = (view->left + view->right) / 2.0 + view->offsetX;
    view->screenCentreY = (view->top + view->bottom) / 2.0 + view->offsetY;
    if (view->zoom < 0)
        view->screenScale = width / (-2.0 * view->zoom);
    else
        view->screenScale = view->zoom / kOne * width / 2.0;
}

// Needed after a change of tilt, pan or roll. The eye position, zoom and screen rectangle are read
// again at each render and need no call.
void renderKernelUpdateView(RenderKernelView* view) {
    // The rotation only: points relative to the eye (or to the view's
    // centre) turn into view axes with it.
    const Affine eye = Rotation(Radians(view->tilt), Radians(view->pan), Radians(view->roll));
    view->matrix = FromAffine(Invert(eye));
}

// Keeps the pointer, so the view has to live for as long as renders use it.
void renderKernelSetView(RenderKernelView* view) {
    State().view = view;
}

// The point is in the same pixels as the view's rectangle. The old result is dropped at once, so a
// render that hits nothing leaves null.
void renderKernelSetPickPoint(std::int32_t x, std::int32_t y) {
    KernelState& state = State();
    state.picking = true;
    state.pickX = x;
    state.pickY = y;
    state.picked = nullptr;
}

RenderKernelPolygon* renderKernelGetPickedPolygon() {
    return State().picked;
}

void renderKernelRender(RenderKernelObjectList* list) {
    KernelState& state = State();
    RenderKernelView* view = state.view;
    const bool picking = state.picking;
    // Cleared before the early return, so a request lasts for one render even when there is no
    // view or list.
    state.picking = false;
    if (view == nullptr || list == nullptr) return;
    renderKernelUpdateScreen(view);
    // World to view: the record's rotation after the move to the eye.
    Affine toView = ToAffine(view->matrix);
    const double eye[3] = {double(view->eyeX), double(view->eyeY), double(view->eyeZ)};
    // The translation is minus the eye position turned into view axes, which puts the eye at the
    // origin.
    for (int i = 0; i < 3; ++i) {
        toView.t[i] = 0;
        for (int k = 0; k < 3; ++k) toView.t[i] -= toView.r[i][k] * eye[k];
    }
    const bool parallel = view->zoom < 0;
    const double aspect = view->aspect / kOne;

    std::vector<Drawn> drawn;
    for (RenderKernelObject* object : list->objects) {
        const Affine world =
            object->segment != nullptr ? ToAffine(object->segment->world) : ToAffine(Identity());
        // Joins both steps, object to world and world to view, so each vertex is transformed once.
        const Affine full = Compose(toView, world);
        std::vector<std::array<double, 3>> eyeSpace(object->vertices.size());
        for (std::size_t i = 0; i < object->vertices.size(); ++i) {
            const double in[3] = {double(object->vertices[i][0]), double(object->vertices[i][1]),
                                  double(object->vertices[i][2])};
            Apply(full, in, eyeSpace[i].data());
        }
        for (RenderKernelPolygon& polygon : object->polygons) {
            Drawn d{&polygon, 0.0, drawn.size(), {}};
            bool visible = !polygon.vertices.empty();
            for (int index : polygon.vertices) {
                if (index < 0 || index >= static_cast<int>(eyeSpace.size())) {
                    visible = false;
                    break;
                }
                const auto& p = eyeSpace[static_cast<std::size_t>(index)];
                // One vertex outside the clip range drops the whole polygon; nothing is cut at the
                // planes. The test stands before the division by depth. A parallel view does not
                // divide and is not clipped.
                if (!parallel && (p[2] < view->nearClip || p[2] > view->farClip)) {
                    visible = false;
                    break;
                }
                // In perspective the size shrinks with depth: with a scale of 100, x = 50 at depth
                // 200 lies 25 pixels from the centre.
                const double factor = parallel ? view->screenScale : view->screenScale / p[2];
                d.points.push_back(
                    {view->screenCentreX + p[0] * factor,
                     view->screenCentreY - p[1] * factor * (parallel ? 1.0 : aspect)});
                d.depth += p[2];
            }
            if (!visible) continue;
            d.depth /= static_cast<double>(polygon.vertices.size());
            drawn.push_back(std::move(d));
        }
    }
    // Far to near, so that nearer polygons paint over farther ones.
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const Drawn& a, const Drawn& b) { return a.depth > b.depth; });

    if (picking) {
        // Goes from near to far, against the painting order, so the polygon seen on top wins. At
        // equal depth the stable sort keeps list order, and the one painted last is tried first.
        for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
            if (Hit(it->points, state.pickX, state.pickY)) {
                state.picked = it->polygon;
                break;
            }
        }
    }
    renderBackEndBegin();
    std::vector<std::int32_t> screen;
    for (const Drawn& d : drawn) {
        screen.clear();
        for (const auto& p : d.points) {
            screen.push_back(Round(p[0]));
            screen.push_back(Round(p[1]));
        }
        std::uint32_t word = d.polygon->colour;
        // Clears the fill kind and the low byte, then puts in the highlight slot: with slot 4,
        // 0x20B9 becomes 0x0004, a solid palette colour. Bit 15 is kept, so a polygon that has it
        // set still gets its outline.
        if ((d.polygon->object->flags & kRenderKernelHighlighted) != 0)
            word =
                (word & ~0x30FFu) | static_cast<std::uint32_t>(renderBackEndHighlightColour() & 15);
        renderBackEndPolygon(static_cast<int>(d.points.size()), screen.data(), word);
    }
    renderBackEndEnd();
}
