#pragma once

#include "features/three_d_shape.h"
#include "numerics/point_3d_double.h"

class VPointArray;

// A reference shape that carries the face links of the editable world
// object with it, and the point it is placed at.
class ThreeDEditShape : public ThreeDShape {
    VANTREL_CLASS(ThreeDEditShape)
  public:
    static constexpr double kVersion = 1.1;

    ThreeDEditShape() = default;
    explicit ThreeDEditShape(const char* shapeName) : ThreeDShape(shapeName) {}
    ThreeDEditShape(const char* shapeName, double x, double y, double z)
        : ThreeDShape(shapeName), origin(x, y, z) {}
    ThreeDEditShape(const ThreeDEditShape&) = delete;
    ThreeDEditShape& operator=(const ThreeDEditShape&) = delete;
    ~ThreeDEditShape() override;

    VPointArray* GetLinks() const { return links; }
    int GetLinkCount() const { return linkCount; }
    const Point3DDouble& GetOrigin() const { return origin; }

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    Point3DDouble origin{0, 0, 0};
    VPointArray* links = nullptr;  // owned
    int linkCount = 0;
};

VANTREL_CLASS_RECORD(ThreeDEditShape);
