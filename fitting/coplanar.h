#pragma once

// Fits a plane n . P + c = 0 to 3D points, optionally parallel to the
// nearest coordinate plane, then replaces every point by its projection onto
// the plane. Unknowns: the normal's elevation and azimuth, and c.

#include "fitting/regressn.h"

class VOrdCollect;

class Coplanar : public Regression {
    VANTREL_CLASS(Coplanar)
  public:
    Coplanar() = default;
    // points: a VOrdCollect of Point3DDouble*, not owned.
    Coplanar(VOrdCollect* points, int parallelToPlane);

    // 1 with the points projected and the RMS distance kept; 0 when the start
    // fails or the solver does not converge (the points are unchanged).
    int Solve();
    double GetRms() const { return rms; }
    // The names the table viewer knows them by.
    int Run() { return Solve(); }
    double RmsResidual() const { return GetRms(); }
    int GetConstraintType() const { return constraintType; }

    void Residuals(const double* xv, double* f, int* ifail);
    void Jacobian(const double* xv, double* a, int* ifail);

  private:
    int StartValues();
    int RunSolver(double rtol);
    void ChooseParallelPlane();
    int ProjectPoints();

    double rms = -1.0;
    int parallelToPlane = 0;
    int constraintType = 0;
};

VANTREL_CLASS_RECORD(Coplanar);
