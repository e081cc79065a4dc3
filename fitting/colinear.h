#pragma once

// Fits a straight line to 3D points, optionally parallel to the nearest
// coordinate plane (mode 1) or axis (mode 2), then replaces every point by
// its projection onto the line. Unknowns: the direction's elevation and
// azimuth and p0, the line's point nearest the origin (d . p0 = 0 is the
// first constraint). Each point gives three rows, the components of its
// offset (P - p0) x d, whose squares sum to its squared distance.
//
//   Colinear fit(points, 0);
//   if (fit.Solve()) rms = fit.GetRms();

#include "fitting/regression.h"

class VOrdCollect;

class Colinear : public Regression {
    VANTREL_CLASS(Colinear)
  public:
    enum Mode { kBestLine = 0, kParallelPlane = 1, kParallelAxis = 2 };

    Colinear() : Regression(NLSCon::kColinear) {}
    // points: a VOrdCollect of Point3DDouble*, not owned.
    Colinear(VOrdCollect* points, int mode);

    void Residuals(const double* xv, double* f, int* ifail) override;
    void Jacobian(const double* xv, double* a, int* ifail) override;

  private:
    // 1 with the points projected and the RMS distance kept; 0 when the
    // start fails or the solver does not converge (the points unchanged).
    int Fit(double rtol) override;
    int StartValues();
    void ChooseParallelPlane();
    void ChooseParallelAxis();
    void ProjectPoints();

    int mode = 0;
};

VANTREL_CLASS_RECORD(Colinear);
