#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <vector>

// The planner's polygon renderer: integer 3D objects placed by segments,
// drawn through a view by the painter's algorithm into the drawing back-end
// (render_back_end.h), and picked under a screen point.
//
// Kernel axes: x right, y up, z away from the eye. Angles (degrees), zoom
// and aspect are 16.16 fixed point. A matrix is twelve integers: a 3 x 3
// rotation in 16.16 (row major) and a translation in kernel units.

using RenderKernelMatrix = std::array<std::int32_t, 12>;

struct RenderKernelObject;
struct RenderKernelSegment;
struct RenderKernelObjectList;

// Flag of an object while it is highlighted.
inline constexpr std::uint32_t kRenderKernelHighlighted = 0x2000;

struct RenderKernelPolygon {
    RenderKernelObject* object = nullptr;
    std::uint32_t colour = 0;
    std::vector<int> vertices;
};

struct RenderKernelObject {
    std::vector<std::array<std::int32_t, 3>> vertices;
    std::vector<RenderKernelPolygon> polygons;
    std::uint32_t flags = 0;
    int option1 = 0;
    int option2 = 0;
    RenderKernelSegment* segment = nullptr;
    RenderKernelObjectList* list = nullptr;
};

struct RenderKernelObjectList {
    std::vector<RenderKernelObject*> objects;
};

struct RenderKernelSegment {
    RenderKernelSegment* parent = nullptr;
    std::vector<RenderKernelSegment*> children;
    std::vector<RenderKernelObject*> objects;
    // Placement within the parent.
    RenderKernelMatrix local{};
    // Placement in the world, valid after an update.
    RenderKernelMatrix world{};
};

// The view record; the view points write the fields in this order.
struct RenderKernelView {
    std::int32_t eyeX = 0, eyeY = 0, eyeZ = -40000;
    std::int32_t pan = 0, tilt = 0, roll = 0;
    std::int32_t zoom = 0x40000;
    std::int32_t lightX = 2000, lightY = 30000, lightZ = -10000;
    std::int32_t lightKind = 1;
    std::int32_t ambient = 85;
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    std::int32_t nearClip = 100, farClip = 1000000;
    std::int32_t aspect = 0x10000;
    std::int32_t reserved1 = 0;
    std::int32_t offsetX = 0, offsetY = 0;
    std::int32_t reserved2 = 0;
    // World to view axes (the rotation; the eye is where the view starts),
    // written by the kernel.
    RenderKernelMatrix matrix{};
    // Screen scale and centre, worked out by renderKernelUpdateScreen.
    double screenScale = 0;
    double screenCentreX = 0;
    double screenCentreY = 0;
};

// --- the kernel
void renderKernelInit(int maxObjects, int maxPolygons);
void renderKernelShutdown();
bool renderKernelIsRunning();

// --- objects
RenderKernelObject* renderKernelNewObject(int kind, int vertices, int polygons);
void renderKernelSetObjectOption1(RenderKernelObject* object, int value);
void renderKernelSetObjectOption2(RenderKernelObject* object, int value);
int renderKernelAddVertex(RenderKernelObject* object, std::int32_t x, std::int32_t y,
                          std::int32_t z);
int renderKernelAddPolygon(RenderKernelObject* object, std::uint32_t colour, int vertices);
void renderKernelAddPolygonVertex(RenderKernelObject* object, int polygon, int vertex);
void renderKernelFinishObject(RenderKernelObject* object);
// Reads one PLG polygon object ("name vertices polygons", the vertices, then
// "colour count index..." per polygon) and leaves the stream after it; null
// on a malformed or truncated object.
RenderKernelObject* renderKernelLoadObject(std::istream& in);
void renderKernelDeleteObject(RenderKernelObject* object);

void renderKernelGetObjectSize(const RenderKernelObject* object, int* vertices, int* polygons);
void renderKernelGetVertex(const RenderKernelObject* object, int index, std::int32_t* x,
                           std::int32_t* y, std::int32_t* z);
// Moves a vertex of an object (finish the object again afterwards).
void renderKernelSetVertex(RenderKernelObject* object, int index, std::int32_t x, std::int32_t y,
                           std::int32_t z);
// Copies at most capacity vertex indices; count is the polygon's full count.
void renderKernelGetPolygon(const RenderKernelObject* object, int index, std::uint32_t* colour,
                            int* count, int* indices, int capacity);
void renderKernelSetPolygonColour(RenderKernelObject* object, int index, std::uint32_t colour);
// The bounding sphere in world coordinates: centre into x, y, z, the radius
// as the result.
std::int32_t renderKernelGetObjectBounds(const RenderKernelObject* object, std::int32_t* x,
                                         std::int32_t* y, std::int32_t* z);
std::uint32_t renderKernelGetObjectFlags(const RenderKernelObject* object);
void renderKernelHighlightObject(RenderKernelObject* object);
void renderKernelUnhighlightObject(RenderKernelObject* object);

// --- object lists
RenderKernelObjectList* renderKernelNewObjectList();
void renderKernelAddToList(RenderKernelObjectList* list, RenderKernelObject* object);
void renderKernelRemoveFromList(RenderKernelObject* object);
void renderKernelDeleteObjectList(RenderKernelObjectList* list);

// --- segments
RenderKernelSegment* renderKernelNewSegment(RenderKernelSegment* parent);
void renderKernelAttachObject(RenderKernelSegment* segment, RenderKernelObject* object);
void renderKernelDetachObject(RenderKernelObject* object);
void renderKernelMoveSegment(RenderKernelSegment* segment, std::int32_t x, std::int32_t y,
                             std::int32_t z);
void renderKernelSetSegmentMatrix(RenderKernelSegment* segment, const RenderKernelMatrix& matrix);
void renderKernelRotateSegment(RenderKernelSegment* segment, std::int32_t x, std::int32_t y,
                               std::int32_t z, int order);
void renderKernelUpdateSegment(RenderKernelSegment* segment);
void renderKernelSegmentChanged(RenderKernelSegment* segment);
// Deletes the segment and its children; objects still attached are detached.
void renderKernelDeleteSegment(RenderKernelSegment* segment, int flags);

// --- matrices
void renderKernelMatrixFromVector(RenderKernelMatrix& m, std::int32_t x, std::int32_t y,
                                  std::int32_t z);
void renderKernelMatrixFromAngles(RenderKernelMatrix& m, std::int32_t x, std::int32_t y,
                                  std::int32_t z, int sx, int sy, int sz);
void renderKernelMatrixAngles(const RenderKernelMatrix& m, std::int32_t* x, std::int32_t* y,
                              std::int32_t* z);
void renderKernelTransformPoint(const RenderKernelMatrix& m, std::int32_t* x, std::int32_t* y,
                                std::int32_t* z);
void renderKernelInvertMatrix(const RenderKernelMatrix& m, RenderKernelMatrix& inverse);

// --- views and rendering
void renderKernelUpdateScreen(RenderKernelView* view);
void renderKernelUpdateView(RenderKernelView* view);
void renderKernelSetView(RenderKernelView* view);
void renderKernelRender(RenderKernelObjectList* list);
void renderKernelSetPickPoint(std::int32_t x, std::int32_t y);
// The front-most polygon under the pick point of the last render, or null.
RenderKernelPolygon* renderKernelGetPickedPolygon();
