#pragma once

#include "planning/render_view_point.h"

// A view point whose eye circles the centre by azimuth, elevation and
// distance.
class PolarViewPoint : public RenderViewPoint {
    VANTREL_CLASS(PolarViewPoint)
  public:
    PolarViewPoint() = default;
    PolarViewPoint(RenderStore* store, int width, int height);

    void Init(int width, int height);
    void ResetView() override;
    void SetAzimuth(double degrees) override;
    void SetDistance(double value) override;
    void SetElevation(double degrees) override;
    // Scales the caller's point to kernel units in place; its length becomes
    // the distance.
    void SetEye(Point3DDouble& point) override;
    void Recompute() override;
};

VANTREL_CLASS_RECORD(PolarViewPoint);
