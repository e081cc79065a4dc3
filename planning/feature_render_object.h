#pragma once

#include <vector>

#include "planning/render_object.h"

class Point3DDouble;

// A render object of one feature: its points as one polygon.
class FeatureRenderObject : public RenderObject {
    VANTREL_CLASS(FeatureRenderObject)
  public:
    FeatureRenderObject() = default;
    explicit FeatureRenderObject(double scale) : RenderObject(scale) {}

    // One vertex per point (model units and axes) and a polygon through
    // them all in the colour.
    void BuildPolygon(const std::vector<Point3DDouble>& points, std::uint32_t colour);
    // Vertex index from the model point.
    void SetModelVertex(int index, const Point3DDouble& point);
};

VANTREL_CLASS_RECORD(FeatureRenderObject);
