#pragma once

// A reference shape: the polygon model of a known object (faces, lines and
// named points) over vertices shared by every feature that touches them. The
// shape owns its four lists and all their members. It is never copied.

#include "platform/views/v_object.h"

#include <vector>

class Extents;
class GeomFeature;
class GeomLine;
class GeomPoint;
class Point3DDouble;
class PolygonData;
class Units;
class VOrdCollect;
class VString;

class ThreeDShape : public VObject {
    VANTREL_CLASS(ThreeDShape)
  public:
    ThreeDShape();
    // Keeps a copy of the name (the readers pass the file path).
    explicit ThreeDShape(const char* shapeName);
    // Copying a shape is an error: both throw the not-supported exception.
    ThreeDShape(const ThreeDShape& other);
    ThreeDShape& operator=(const ThreeDShape& other);
    ~ThreeDShape() override;

    void AddVertex(Point3DDouble* vertex);
    // Each appends the feature and shares its vertices with the shape's.
    void AddFace(PolygonData* face);
    void AddLine(GeomLine* line);
    void AddPoint(GeomPoint* point);
    // AddFace or AddPoint of each in order, in time linear in the shape's
    // size.
    void AddFaces(const std::vector<PolygonData*>& added);
    void AddPoints(const std::vector<GeomPoint*>& added);
    // The first vertex with exactly these coordinates, or null.
    Point3DDouble* FindVertex(const Point3DDouble& position) const;

    VOrdCollect* GetVertices() const { return vertices; }
    VOrdCollect* GetFaces() const { return faces; }
    VOrdCollect* GetLines() const { return lines; }
    VOrdCollect* GetPoints() const { return points; }
    int GetNumVertices() const { return vertexCount; }
    int GetNumFaces() const { return faceCount; }
    // Faces, lines and named points together.
    int GetNumPolygons() const;
    Point3DDouble* GetVertex(int index) const;
    PolygonData* GetFace(int index) const;
    int IndexOfVertex(const Point3DDouble* vertex) const;
    int IndexOfFace(const PolygonData* face) const;
    Extents GetExtents() const;
    const VString* GetName() const { return name; }
    // True when the name's extension is "PLG" (any case).
    bool IsPlgShape() const;

    // Every vertex without a named point gets one; unnamed points are named
    // "_c%d" from 1.
    void NameVertices();
    GeomPoint* FindPointAt(const Point3DDouble* vertex) const;
    bool HoldsPoint(const GeomPoint* point) const;
    // The shape owns the reference points it holds; a file can still have a
    // control point name one that no shape holds. Frees each of `named`
    // that `shape` (null: none) does not hold, once however often it is
    // named, with those of its vertices that the shape does not hold either;
    // one that no longer exists is passed over.
    static void FreeStrayPoints(const ThreeDShape* shape, const std::vector<GeomPoint*>& named);
    GeomPoint* FindPointByName(const VString& text) const;
    // The nearest named point closer than maxDistance (any distance when it
    // is negative); null when none.
    GeomPoint* FindNearestPoint(const Point3DDouble& position, double maxDistance) const;
    void SetPrecisionWhereUnset(double precision);
    void SetDefaultPrecision(double precision) { SetPrecisionWhereUnset(precision); }
    // Converts every vertex, and the precision of every named point, from
    // the unit's lengths to metres.
    void ConvertToMetres(const Units& units);

    // Moves every vertex by the offset.
    void Translate(const Point3DDouble& offset);
    // Scales the shape uniformly about its centre to the largest size that
    // fits the box, centred in it.
    void FitInto(const Extents& box);
    // Turns every vertex by the rotation of the angles (degrees) that a
    // camera station builds from omega, phi and kappa.
    void Rotate(double omegaDegrees, double phiDegrees, double kappaDegrees);

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    class VertexIndex;
    // Shares through the index of the shape's vertices when one is given.
    void ShareVertex(GeomFeature* feature, int index, VertexIndex* byPosition = nullptr);
    // Every vertex of the features read is one of the shape's.
    bool AdoptFeatureVertices(VArchiver& archive);
    void FreeContents();

    VOrdCollect* points = nullptr;  // GeomPoint, owned
    VOrdCollect* lines = nullptr;   // GeomLine, owned
    int kind = 1;
    VString* name = nullptr;          // owned
    VOrdCollect* vertices = nullptr;  // Point3DDouble, owned
    VOrdCollect* faces = nullptr;     // PolygonData, owned
    int faceCount = 0;
    int vertexCount = 0;
};

VANTREL_CLASS_RECORD(ThreeDShape);
