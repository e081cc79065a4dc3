#pragma once

#include "planning/render_object.h"

class GeomFeature;

// A line or face of a reference shape as one polygon.
class GeomFeatureRO : public RenderObject {
    VANTREL_CLASS(GeomFeatureRO)
  public:
    GeomFeatureRO() = default;
    GeomFeatureRO(GeomFeature* feature, double scale);

    void Update() override;

  private:
    GeomFeature* feature = nullptr;
};

VANTREL_CLASS_RECORD(GeomFeatureRO);
