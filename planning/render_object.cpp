/*
 * Wraps one kernel object: builds it, places it through its segment, edits its vertices and
 * records selection in the kernel's own data. Building runs from Create through the vertices and
 * polygons to Finish; a segment must then be set before the object is moved, rolled, rescaled or
 * refreshed. Whole-object highlighting is a flag of the kernel object, while polygon highlighting
 * is a bit in each polygon's colour word, so neither is stored here. The last methods answer
 * geometric questions about polygons and convert model points to kernel coordinates.
 */
#include "planning/render_object.h"

#include <cstdlib>

#include "numerics/point_3d_double.h"
#include "planning/render_back_end.h"
#include "services/assertion.h"
#include "services/unsigned32_array.h"

VANTREL_DEFINE_UNSTORED_CLASS(RenderObject, SelectableObject)

namespace {

// Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2. The value must fit in 32 bits, as the cast
// is undefined beyond that.
std::int32_t Truncate(double v) {
    return static_cast<std::int32_t>(v);
}

}  // namespace

// Two wrappers are equal when they share one kernel object, whatever their geometry.
bool RenderObject::isEqual(const VObject* other) const {
    const auto* robj = dynamic_cast<const RenderObject*>(other);
    return robj != nullptr && robj->kernelObject == kernelObject;
}

// Built from the same pointer that isEqual compares, so equal objects hash alike. The mask keeps
// the result from being negative.
int RenderObject::hash() const {
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(kernelObject) & 0x7fffffffu);
}

bool RenderObject::IsSelected() const {
    const RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(object);
    return (renderKernelGetObjectFlags(object) & kRenderKernelHighlighted) != 0;
}

void RenderObject::Create(int vertexCount, int polygonCount) {
    kernelObject = renderKernelNewObject(0, vertexCount, polygonCount);
    renderKernelSetObjectOption1(kernelObject, 0);
    renderKernelSetObjectOption2(kernelObject, 2);
}

int RenderObject::AddVertex(std::int32_t x, std::int32_t y, std::int32_t z) {
    return renderKernelAddVertex(kernelObject, x, y, z);
}

// A point is a polygon with a single vertex, so the polygon methods work on it too.
int RenderObject::AddPoint(int vertex, std::uint32_t colour) {
    const int polygon = renderKernelAddPolygon(kernelObject, colour, 1);
    renderKernelAddPolygonVertex(kernelObject, polygon, vertex);
    return polygon;
}

// Reads count indices, which are those AddVertex returned. The result is the index that the colour
// and highlight methods take.
int RenderObject::AddPolygon(int count, std::uint32_t colour, const int* vertices) {
    const int polygon = renderKernelAddPolygon(kernelObject, colour, count);
    for (int i = 0; i < count; ++i)
        renderKernelAddPolygonVertex(kernelObject, polygon, vertices[i]);
    return polygon;
}

void RenderObject::Finish() {
    renderKernelFinishObject(kernelObject);
}

// Attaching alone gives no valid world placement; MoveTo, Place or Refresh runs the update.
void RenderObject::SetSegment(RenderKernelSegment* newSegment) {
    RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(object);
    segment = newSegment;
    renderKernelAttachObject(segment, object);
}

// Takes kernel units with the axes already exchanged, as RenderList::Add passes them. The update
// carries the move into the world placement.
void RenderObject::MoveTo(const Point3DDouble& point) {
    RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(segment && object);
    renderKernelMoveSegment(segment, Truncate(point.x()), Truncate(point.y()), Truncate(point.z()));
    renderKernelUpdateSegment(segment);
}

void RenderObject::Place(const Point3DDouble& position, const Point3DDouble& direction) {
    RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(segment && object);
    renderKernelMoveSegment(segment, Truncate(position.x()), Truncate(position.y()),
                            Truncate(position.z()));
    RenderKernelMatrix matrix;
    // The matrix wants 16.16 numbers: a direction of (1, -1, 0) goes in as (65536, -65536, 0).
    // Each component must stay below 32768 in size to fit.
    renderKernelMatrixFromVector(matrix, Truncate(direction.x() * 65536),
                                 Truncate(direction.y() * 65536), Truncate(direction.z() * 65536));
    renderKernelSetSegmentMatrix(segment, matrix);
    renderKernelUpdateSegment(segment);
}

// Whole degrees become 16.16 for a turn about z; the product fits an int up to 32767 degrees.
void RenderObject::Roll(int degrees) {
    renderKernelRotateSegment(segment, 0, 0, degrees * 65536, 0);
    renderKernelUpdateSegment(segment);
}

// The point is in kernel units. Refresh afterwards repeats the finishing step the kernel asks for
// once vertices have moved.
void RenderObject::SetVertex(int index, const Point3DDouble& point) {
    RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(object);
    renderBackEndSetVertex(object, index, Truncate(point.x()), Truncate(point.y()),
                           Truncate(point.z()));
}

// Each result is cut to an integer, so scaling does not reverse exactly: 5 times 0.5 gives 2, and
// 2 times 2 gives 4. The segment is marked as changed once, after the last vertex.
void RenderObject::ScaleVertices(double factor) {
    RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(object);
    int vertices = 0;
    renderKernelGetObjectSize(object, &vertices, nullptr);
    for (int i = 0; i < vertices; ++i) {
        std::int32_t x, y, z;
        renderKernelGetVertex(object, i, &x, &y, &z);
        renderBackEndSetVertex(object, i, Truncate(x * factor), Truncate(y * factor),
                               Truncate(z * factor));
    }
    renderKernelSegmentChanged(segment);
}

// Finishes the object again after vertex edits, then attaches and updates it so that the new shape
// takes its place in the world.
void RenderObject::Refresh() {
    renderKernelFinishObject(kernelObject);
    renderKernelAttachObject(segment, kernelObject);
    renderKernelUpdateSegment(segment);
}

void RenderObject::Highlight() {
    RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(object);
    renderKernelHighlightObject(object);
}

void RenderObject::Unhighlight() {
    RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(object);
    renderKernelUnhighlightObject(object);
}

void RenderObject::ToggleHighlight() {
    RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(object);
    if ((renderKernelGetObjectFlags(object) & kRenderKernelHighlighted) != 0)
        Unhighlight();
    else
        Highlight();
}

// Replaces the whole word, so a highlight bit missing from the new word is lost.
void RenderObject::SetPolygonColour(int polygon, std::uint32_t word) {
    RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(object);
    renderKernelSetPolygonColour(object, polygon, word);
}

// Sets just the highlight bit and keeps the rest of the word. The indices are fetched but not
// used, so a polygon of more than 10 vertices does no harm here.
void RenderObject::HighlightPolygon(int polygon) {
    RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(object);
    std::uint32_t word = 0;
    int count = 0, indices[10];
    renderKernelGetPolygon(object, polygon, &word, &count, indices, 10);
    renderKernelSetPolygonColour(object, polygon, word | kRenderColourHighlight);
}

// Exclusive or flips the one bit, so a second call restores the word.
void RenderObject::TogglePolygonHighlight(int polygon) {
    RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(object);
    std::uint32_t word = 0;
    int count = 0, indices[10];
    renderKernelGetPolygon(object, polygon, &word, &count, indices, 10);
    renderKernelSetPolygonColour(object, polygon, word ^ kRenderColourHighlight);
}

// Clears the polygon bits only; the highlight flag of the object as a whole stays as it was.
void RenderObject::UnhighlightPolygons() {
    RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(object);
    int polygons = 0;
    renderKernelGetObjectSize(object, nullptr, &polygons);
    for (int i = 0; i < polygons; ++i) {
        std::uint32_t word = 0;
        renderKernelGetPolygon(object, i, &word, nullptr, nullptr, 0);
        if ((word & kRenderColourHighlight) != 0)
            renderKernelSetPolygonColour(object, i, word & ~kRenderColourHighlight);
    }
}

// The caller owns the new array. It holds polygon indices in ascending order and is empty, not
// null, when none is highlighted.
Unsigned32Array* RenderObject::HighlightedPolygons() const {
    const RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(object);
    auto* result = new Unsigned32Array;
    int polygons = 0;
    renderKernelGetObjectSize(object, nullptr, &polygons);
    for (int i = 0; i < polygons; ++i) {
        std::uint32_t word = 0;
        renderKernelGetPolygon(object, i, &word, nullptr, nullptr, 0);
        if ((word & kRenderColourHighlight) != 0) result->append(static_cast<std::uint32_t>(i));
    }
    return result;
}

// Returns the lowest-numbered polygon containing both vertices, or -1. They need not be
// neighbours: polygon 0 1 2 3 matches a = 0, b = 2. Passing a known polygon as excluded finds the
// one across a shared edge.
int RenderObject::FindPolygonWithEdge(int a, int b, int excluded) const {
    const RenderKernelObject* object = kernelObject;
    VANTREL_ASSERT(object);
    int polygons = 0;
    renderKernelGetObjectSize(object, nullptr, &polygons);
    for (int i = 0; i < polygons; ++i) {
        if (i == excluded) continue;
        int count = 0, indices[10];
        renderKernelGetPolygon(object, i, nullptr, &count, indices, 10);
        bool hasA = false, hasB = false;
        // The count is the polygon's full count, but at most 10 indices were copied, so both
        // limits are needed.
        for (int k = 0; k < count && k < 10; ++k) {
            hasA = hasA || indices[k] == a;
            hasB = hasB || indices[k] == b;
        }
        if (hasA && hasB) return i;
    }
    return -1;
}

// screenPoints holds an x, y pair per polygon vertex, in polygon order. For corners (95,55),
// (105,55), (105,45), (95,45) and the point (96,50), the x distances are 1, 9, 9, 1, so a and b
// become the first and last vertices, the left edge. The y distances are all 5 and change nothing.
void RenderObject::NearestPolygonVertex(int x, int y, int polygon, const int* screenPoints, int& a,
                                        int& b) const {
    constexpr int kCapacity = 20;
    int count = 0, indices[kCapacity];
    renderKernelGetPolygon(kernelObject, polygon, nullptr, &count, indices, kCapacity);
    if (count > kCapacity) count = kCapacity;
    a = -1;
    b = -1;
    // Also the limit: a vertex further off than this on both axes is not chosen.
    int best = 10000;
    // Along one axis (0 x, 1 y), ties broken by the other.
    auto pass = [&](int axis) {
        const int target = axis == 0 ? x : y;
        const int other = axis == 0 ? y : x;
        for (int i = 0; i < count; ++i) {
            const int d = std::abs(screenPoints[2 * i + axis] - target);
            if (d > best) continue;
            // The first tie fills b. A later one that lies closer than b on the other axis takes
            // over a and empties b for another partner.
            if (d == best) {
                if (b == -1) {
                    b = i;
                } else if (std::abs(screenPoints[2 * i + 1 - axis] - other) <
                           std::abs(screenPoints[2 * b + 1 - axis] - other)) {
                    a = i;
                    b = -1;
                }
            } else {
                best = d;
                a = i;
                b = -1;
            }
        }
    };
    // The best distance carries over, so the y pass changes the result only where a vertex is at
    // least as close as the x pass found.
    pass(0);
    pass(1);
    // Until here a and b are positions within the polygon; callers get vertex indices of the
    // object, or -1 where nothing was found.
    if (a != -1) a = indices[a];
    if (b != -1) b = indices[b];
}

// Exchanges y and z as RenderList does for positions: (1.5, 2, 3) at scale 10 gives x 15, y 30, z
// 20. Scaling comes before the cut, which keeps the fractions of model units.
void RenderObject::ToKernel(const Point3DDouble& point, double scale, std::int32_t& x,
                            std::int32_t& y, std::int32_t& z) {
    x = Truncate(point.x() * scale);
    y = Truncate(point.z() * scale);
    z = Truncate(point.y() * scale);
}
