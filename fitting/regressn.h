#pragma once

// The frame of the fits solved as constrained least-squares problems: the
// unknowns, the measured values (all 0 here), the scaling of the unknowns
// and the row counts the solver needs. The residual vector holds the nCon
// constraint rows first, then the MFIT measurement rows.

#include "numerics/transfrm.h"

#include <memory>

class Point3DDouble;

class Regression : public Transform {
    VANTREL_CLASS(Regression)
  public:
    Regression() = default;
    Regression(const Regression&) = delete;
    Regression& operator=(const Regression&) = delete;
    ~Regression() override = default;

    // toAngles 0: v = (cos el cos az, cos el sin az, sin el); 1: el and az of
    // the unit vector v.
    void DirectionAngles(int toAngles, double& el, double& az, Point3DDouble& v) const;
    static void DirectionFromAngles(double el, double az, Point3DDouble& v);
    static void AnglesFromDirection(const Point3DDouble& v, double& el, double& az);

  protected:
    // Makes the three arrays: x and xscal of N, fi of MFIT zeros.
    void Allocate(int n, int mfit);
    // The tolerance of the settings key in section "Regression".
    static double Tolerance(const char* key, double defaultValue);
    // The number of input points, and point i of the input list of
    // Point3DDouble*.
    int InputCount() const;
    Point3DDouble& InputPoint(int i) const;
    // The angle of a unit direction to an axis (its cosine given) in degrees,
    // folded into 0..90.
    static double FoldedAngle(double cosine);

    std::unique_ptr<double[]> xscal;
    int nCon = 0;
    std::unique_ptr<double[]> fi;
    std::unique_ptr<double[]> x;
    void* input = nullptr;
    int N = 0;
    int MFIT = 0;
    int M = 0;
};

VANTREL_CLASS_RECORD(Regression);
