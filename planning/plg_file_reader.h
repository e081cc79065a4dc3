#pragma once

// Reads a PLG shape file: the polygon object (parsed by the rendering
// kernel) becomes a reference shape of faces, z up, and the extra-points
// section after it a list of points. The caller takes the shape.

#include "platform/views/v_object.h"

#include <istream>
#include <string>

class PolygonData;
class Point3DDouble;
class ThreeDShape;
class VOrdCollect;
class VPointArray;
class WorldObject;
struct RenderKernelObject;

class PlgFileReader : public VObject {
    VANTREL_CLASS(PlgFileReader)
  public:
    PlgFileReader();
    // Keeps the pointer; the caller keeps the path alive.
    explicit PlgFileReader(const char* path);
    PlgFileReader(const PlgFileReader&) = delete;
    PlgFileReader& operator=(const PlgFileReader&) = delete;
    ~PlgFileReader() override;

    // The world object's PLG reader: its shape and extra points; no shape
    // when the file cannot be read.
    static void ReadInto(WorldObject& world, const char* path);

    // Throws CFileException when the file cannot be opened or holds no
    // polygon object (after message 404).
    virtual void Read();
    RenderKernelObject* GetObject();
    int GetNumberOfPoints();
    int GetNumberOfPolygons();
    Point3DDouble GetVertex(int i);
    void SetVertex(int i, const Point3DDouble& point);
    // A new face with every vertex of polygon i.
    PolygonData* GetPolygon(int i);
    ThreeDShape* GetShape();
    int GetNumberOfExtraPoints();
    void GetExtraPoint(int i, double& x, double& y, double& z);

  protected:
    virtual void ReadTrailer(std::istream& in);
    static void SkipSection(std::istream& in);
    // A section of face pairs: a header "word count", then up to count
    // lines of two integers; stops at the end or the first other line.
    // The pairs go into the array (none when it is null).
    static void ReadPairs(std::istream& in, VPointArray* pairs);
    void ReadExtraPoints(std::istream& in);

  private:
    void ReadIfNeeded();

    VOrdCollect* extraPoints = nullptr;  // Point3DDouble, owned
    ThreeDShape* shape = nullptr;        // handed to the caller
    int extraCount = 0;
    const char* path = nullptr;
    RenderKernelObject* object = nullptr;
};

VANTREL_CLASS_RECORD(PlgFileReader);
