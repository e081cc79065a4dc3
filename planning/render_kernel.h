#pragma once

// The rendering kernel's object store: integer 3D objects of vertices and
// polygons (a colour word and vertex indices), created, loaded from PLG text,
// read and changed. Started by its first user and shut down by its last.

#include <istream>

struct RenderKernelObject;

bool renderKernelInit(int maxObjects, int maxPolygonsPerObject);
void renderKernelShutdown();
bool renderKernelIsRunning();

// Parses one PLG object ("name vertices polygons", the vertex lines
// "x y z", the polygon lines "colour n i1 .. in"; blank lines and "#"
// comments between) and leaves the stream after it; null when the text is
// not one.
RenderKernelObject* renderKernelLoadObject(std::istream& in);
void renderKernelDeleteObject(RenderKernelObject* object);
void renderKernelGetObjectSize(const RenderKernelObject* object, int& vertices, int& polygons);
void renderKernelGetVertex(const RenderKernelObject* object, int i, long& x, long& y, long& z);
// Fills at most `capacity` indices; `count` is the polygon's whole count.
void renderKernelGetPolygon(const RenderKernelObject* object, int i, unsigned& colour, int& count,
                            int* indices, int capacity);
void renderBackEndSetVertex(RenderKernelObject* object, int i, long x, long y, long z);
