#pragma once

#include "planning/feature_render_object.h"

class BasicAffine;
class Feature;

// A line or surface of the project as one polygon through its object
// points, built when every point has a position.
class ObjectPointFeatureRO : public FeatureRenderObject {
    VANTREL_CLASS(ObjectPointFeatureRO)
  public:
    ObjectPointFeatureRO() = default;
    ObjectPointFeatureRO(Feature* feature, double scale, BasicAffine* transform = nullptr);

    void Update() override;

  private:
    // The position of point i in the transform's frame; false without one.
    bool Position(int i, Point3DDouble& out) const;

    Feature* feature = nullptr;
    BasicAffine* transform = nullptr;
};

VANTREL_CLASS_RECORD(ObjectPointFeatureRO);
