#pragma once

// The base of the reference geometry that comes from outside the measured
// model (DXF, PLG, control-point lists, generated shapes): an ordered list of
// 3D vertices and a colour value. The vertices belong to the reference shape
// that holds the feature; the feature only owns its list.

#include "platform/views/v_object.h"

class Extents;
class Point3DDouble;
class VOrdCollect;

class GeomFeature : public VObject {
    VANTREL_CLASS(GeomFeature)
  public:
    GeomFeature();
    GeomFeature(const GeomFeature&) = delete;
    GeomFeature& operator=(const GeomFeature&) = delete;
    // Deletes the vertex list, not the vertices.
    ~GeomFeature() override;

    // Appends a vertex (the list is made on first use).
    void AddVertex(Point3DDouble* vertex);
    VOrdCollect* GetVertices() const { return points; }
    // Vertex i (0-based); null without a list or past the end.
    Point3DDouble* GetVertex(int i) const;
    int NumVertices() const;
    // Removes vertex i, deletes that vertex object and puts `vertex` at i.
    void ReplaceVertex(int i, Point3DDouble* vertex);
    int GetColour() const { return colour; }
    void SetColour(int value) { colour = value; }
    Extents GetExtents() const;

    // The embedded body that every reference class writes: version 1.0,
    // colour, vertex list.
    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  protected:
    // Reads a stored vertex list (a list of Point3DDouble records or the null
    // record) in place of the present one; false when the file is damaged.
    static VOrdCollect* ReadVertexList(VArchiver& archive);
    void TakeVertexList(VOrdCollect* list);

    int colour = 4;
    VOrdCollect* points = nullptr;  // owned list of shared vertices
};

VANTREL_CLASS_RECORD(GeomFeature);
