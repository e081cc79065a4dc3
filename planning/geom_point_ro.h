/*
 * Declares the render object that ties a GeomPoint to its drawn vertex and hands it back as the
 * model object.
 */
#pragma once

#include "planning/point_render_object.h"

class GeomPoint;

// A named point of a reference shape.
class GeomPointRO : public PointRenderObject {
    VANTREL_CLASS(GeomPointRO)
  public:
    GeomPointRO() = default;
    GeomPointRO(GeomPoint* point, double scale);

    VObject* GetModelObject() const override;
    void Update() override;

  private:
    // Not owned, and null after default construction, when Update must not be called.
    GeomPoint* geomPoint = nullptr;
};

VANTREL_CLASS_RECORD(GeomPointRO);
