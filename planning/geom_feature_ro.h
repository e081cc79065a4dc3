#pragma once

#include "planning/feature_render_object.h"

class GeomFeature;

// A line or face of a reference shape as one polygon.
class GeomFeatureRO : public FeatureRenderObject {
    VANTREL_CLASS(GeomFeatureRO)
  public:
    GeomFeatureRO() = default;
    GeomFeatureRO(GeomFeature* feature, double scale);

    void Update() override;

  private:
    GeomFeature* feature = nullptr;
};

VANTREL_CLASS_RECORD(GeomFeatureRO);
