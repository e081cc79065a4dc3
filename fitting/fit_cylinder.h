#pragma once

// Fits the axis and radius of a cylinder to the rays through its marked
// silhouette edge points: each edge ray touches the cylinder, so its
// distance from the axis is the radius. Unknowns: the axis direction's
// elevation and azimuth, two coordinates of the point where the axis crosses
// the coordinate plane of `fixedCoordinate`, and the radius.
//
//   FitCylinder fit(cylinder);
//   if (fit.Solve()) ...   // the cylinder now holds the new axis and radius

#include "fitting/regression.h"
#include "numerics/point_3d_double.h"

#include <memory>

class Cylinder;
class CylinderMark;
class Plane3D;
class VOrdCollect;

class FitCylinder : public Regression {
    VANTREL_CLASS(FitCylinder)
  public:
    FitCylinder();
    explicit FitCylinder(Cylinder* cylinder);
    ~FitCylinder() override;

    // The fit on rays given directly, from a start axis (P0 a point on it, b
    // its direction) and radius: orients the rays, solves and answers 1 with
    // the axis ends and radius in the outputs, or 0. Solve runs it on the
    // rays of the marks.
    void AddRay(const Point3DDouble& origin, const Point3DDouble& direction);
    int FitRays(const Point3DDouble& P0, const Point3DDouble& b, double r, Point3DDouble ends[2],
                double& radius);
    int RayCount() const;
    int GetFixedCoordinate() const { return fixedCoordinate; }

    // The solver's callbacks.
    void Residuals(const double* xv, double* F, int* ifail) override;
    void Jacobian(const double* xv, double* J, int* ifail) override;

    // The plane through the camera station and the image of the centre line
    // of a complete mark; null when it cannot be formed (the caller deletes).
    static Plane3D* MarkCentrePlane(CylinderMark* mark);

  private:
    // 1 with the cylinder's axis ends and radius replaced; 0 with the
    // cylinder unchanged (too few usable marks or rays, no start, or the
    // solver did not converge).
    int Fit(double rtol) override;
    int CollectRays();
    int StartValues(int& m);
    void OrientRays(const Point3DDouble& P0, const Point3DDouble& b);
    int SetUnknowns(Point3DDouble P0, Point3DDouble b, double r);
    void AxisFromUnknowns(const double* xv, Point3DDouble& q, Point3DDouble& P) const;
    int SolveRays(int m, double rtol);
    void ComputeEnds(Point3DDouble ends[2]);

    int fixedCoordinate = -1;
    Cylinder* cylinder = nullptr;
    std::unique_ptr<VOrdCollect> rayOrigins;
    std::unique_ptr<VOrdCollect> rayDirections;
    std::unique_ptr<VOrdCollect> marks;
};

VANTREL_CLASS_RECORD(FitCylinder);
