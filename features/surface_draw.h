#pragma once

// Places a surface point: the ray of its mark intersected with the plane of
// its facet, in front of the camera.

#include "numerics/transform.h"

class CameraStation;
class MarkedPoint;
class Point3DRandom;
class SurfaceElement;

class SurfaceDraw : public Transform {
    VANTREL_CLASS(SurfaceDraw)
  public:
    SurfaceDraw() = default;
    SurfaceDraw(MarkedPoint* mp, SurfaceElement* sel, Point3DRandom* out);

    // True with the intersection written into the output point (variances 0).
    bool Compute();

  private:
    Point3DRandom* point = nullptr;  // the caller's
    CameraStation* station = nullptr;
    SurfaceElement* facet = nullptr;
    MarkedPoint* mark = nullptr;
};

VANTREL_CLASS_RECORD(SurfaceDraw);
