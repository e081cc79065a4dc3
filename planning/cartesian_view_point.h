#pragma once

#include "planning/render_view_point.h"

// A view point placed by an eye point and a viewing direction.
class CartesianViewPoint : public RenderViewPoint {
    VANTREL_CLASS(CartesianViewPoint)
  public:
    CartesianViewPoint() = default;
    explicit CartesianViewPoint(RenderStore* store) : RenderViewPoint(store) {}
    CartesianViewPoint(RenderStore* store, int width, int height);

    void Init(int width, int height);
    void ResetView() override;
    void SetElevation(double degrees) override;
    void SetAzimuth(double degrees) override;
    // A cartesian eye has no distance to set.
    void SetDistance(double value) override;
    void SetEye(Point3DDouble& point) override;
    void SetViewDirection(const Point3DDouble& vector) override;
    void SetRoll(double degrees) override;
    void Recompute() override;

  protected:
    Point3DDouble eye{0, 0, 0};
};

VANTREL_CLASS_RECORD(CartesianViewPoint);
