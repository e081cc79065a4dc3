#pragma once

#include "planning/point_render_object.h"

class BasicAffine;
class ObjectPoint;

// An object point of the project as a point, where it has a position,
// through the coordinate transform when there is one.
class ObjectPointRO : public PointRenderObject {
    VANTREL_CLASS(ObjectPointRO)
  public:
    ObjectPointRO() = default;
    ObjectPointRO(ObjectPoint* point, double scale, BasicAffine* transform = nullptr);

    void Update() override;

  private:
    // The point's position in the transform's frame; false without one.
    bool Position(Point3DDouble& out) const;

    BasicAffine* transform = nullptr;
    ObjectPoint* objectPoint = nullptr;
};

VANTREL_CLASS_RECORD(ObjectPointRO);
