#pragma once

#include "numerics/point_2d_double.h"
#include "numerics/point_3d_double.h"
#include "numerics/transform.h"

class CameraStation;
class VOrdCollect;

// The epipolar line of a point of photograph A on both photographs: where
// the plane through both stations and the point's ray meets each image
// plane, clipped to each photograph's frame.
class Epipolar : public Transform {
    VANTREL_CLASS(Epipolar)

  public:
    Epipolar() = default;
    // `result` receives the four ends (not owned).
    Epipolar(CameraStation* a, CameraStation* b, const Point2DDouble& photoPoint,
             VOrdCollect* result);

    void SetStations(CameraStation* a, CameraStation* b);
    void SetPhotoPoint(const Point2DDouble& p) { photoPoint = p; }
    // 1 with the ends on A (indexes 0, 1) and on B (2, 3) in photo
    // millimetres as new Point2DDouble, 0 when there is no line.
    int Compute();

    // The crossings of a line (point, direction) with the rectangle of
    // corners q and r, in edge order; at most two.
    static int Clip(const Point2DDouble& p, const Point2DDouble& d, const Point2DDouble& q,
                    const Point2DDouble& r, Point2DDouble ends[2]);

  private:
    int LineOn(CameraStation* station, const Point3DDouble& position, const Point3DDouble& target,
               double focal, const Point3DDouble& planeNormal, double planeOffset,
               Point2DDouble ends[2]);

    VOrdCollect* resultList = nullptr;
    Point3DDouble targetB;
    Point3DDouble targetA;
    double focalB = 0;
    double focalA = 0;
    Point3DDouble rayPoint;
    Point3DDouble positionB;
    Point3DDouble positionA;
    Point2DDouble photoPoint{0, 0};
    CameraStation* stationB = nullptr;
    CameraStation* stationA = nullptr;
};

VANTREL_CLASS_RECORD(Epipolar);
