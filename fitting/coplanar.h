#pragma once

// Fits a plane n . P + c = 0 to 3D points, optionally parallel to the
// nearest coordinate plane, then replaces every point by its projection onto
// the plane. Unknowns: the normal's elevation and azimuth, and c.

#include "fitting/regression.h"

class VOrdCollect;

class Coplanar : public Regression {
    VANTREL_CLASS(Coplanar)
  public:
    Coplanar() : Regression(NLSCon::kCoplanar) {}
    // points: a VOrdCollect of Point3DDouble*, not owned.
    Coplanar(VOrdCollect* points, int parallelToPlane);

    void Residuals(const double* xv, double* f, int* ifail) override;
    void Jacobian(const double* xv, double* a, int* ifail) override;

  private:
    // 1 with the points projected and the RMS distance kept; 0 when the
    // start fails or the solver does not converge (the points unchanged).
    int Fit(double rtol) override;
    int StartValues();
    void ChooseParallelPlane();
    int ProjectPoints();

    int parallelToPlane = 0;
};

VANTREL_CLASS_RECORD(Coplanar);
