#pragma once

// The world object of a camera layout: it holds the current reference shape
// and loads it from a file chosen by the file's extension (PLG and DXF
// through the readers of the import layer, any other file as a text list of
// control points).

#include "numerics/point_3d_double.h"
#include "services/registration.h"

#include <string>

class ThreeDShape;
class Units;
class VOrdCollect;

class WorldObject : public VObject {
    VANTREL_CLASS(WorldObject)
  public:
    // Loads a PLG or DXF file into the world object (shape, extra points,
    // truncated flag). The import layer installs them; without one such a
    // file gives no shape.
    using ShapeReader = void (*)(WorldObject& world, const char* path);
    static void SetShapeReaders(ShapeReader plgReader, ShapeReader dxfReader);

    WorldObject();
    // Loads the shape by the path's extension.
    explicit WorldObject(const char* path);
    WorldObject(const WorldObject&) = delete;
    WorldObject& operator=(const WorldObject&) = delete;
    ~WorldObject() override;

    ThreeDShape* GetShape() const { return shape; }
    // Does not delete the previous shape.
    void SetShape(ThreeDShape* newShape) { shape = newShape; }
    int HasShape() const { return shape != nullptr ? 1 : 0; }
    int IsTruncated() const { return truncated; }
    void SetTruncated(int flag) { truncated = flag; }
    VOrdCollect* GetExtraPoints() const { return extraPoints; }
    void AddExtraPoint(double x, double y, double z);
    int GetLayoutFlag() const { return layoutFlag; }
    void SetLayoutFlag(int flag) { layoutFlag = flag; }
    Point3DDouble& GetAngles() { return angles; }
    Point3DDouble& GetPosition() { return position; }
    void GetOrigin(Point3DDouble& out) const { out = position; }
    Registration& GetRegistration() { return registration; }

    // Converts the shape's lengths (vertices and named point precisions)
    // from the unit to metres.
    void ShapeToMetres(const Units& units);
    void SetPrecisionWhereUnset(double precision);
    // The names the import layer knows them by.
    void ConvertToMetres(const Units& units) { ShapeToMetres(units); }
    void SetDefaultPrecision(double precision) { SetPrecisionWhereUnset(precision); }

    // Reads a text list of named points ("name x y z [precision]" per line,
    // "#" comments) into a new shape. Shows 931 when the file cannot be
    // opened, and one 930 listing the lines it cannot use.
    void LoadControlList(const char* path);
    // The same from text in memory; the shape is named with `shapeName`.
    void ParseControlList(const std::string& text, const char* shapeName);

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    int truncated = 0;
    VOrdCollect* extraPoints = nullptr;  // Point3DDouble, owned
    int layoutFlag = 0;
    Point3DDouble angles{0.0, 0.0, 0.0};
    Point3DDouble position{0.0, 0.0, 0.0};
    ThreeDShape* shape = nullptr;  // owned
    Registration registration;
};

VANTREL_CLASS_RECORD(WorldObject);
