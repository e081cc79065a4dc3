#pragma once

// The frame of the fits solved as constrained least-squares problems: the
// unknowns, the measured values (all 0 here), the scaling of the unknowns
// and the row counts the solver needs. The residual vector holds the nCon
// constraint rows first, then the MFIT measurement rows. A fit supplies its
// residual rows, their Jacobian and its steps (Fit); the frame runs the
// solver, keeps the result interface and turns a thrown failure into a
// failed fit.

#include "numerics/nlscon.h"
#include "numerics/transform.h"

#include <functional>
#include <memory>

class Point3DDouble;

class Regression : public Transform {
    VANTREL_CLASS(Regression)
  public:
    Regression(const Regression&) = delete;
    Regression& operator=(const Regression&) = delete;
    ~Regression() override = default;

    // 1 with the fit's result kept; 0 when the start fails, the solver does
    // not converge, or a CException or memory failure stops it (the input
    // is then unchanged).
    int Solve();
    // The RMS distance of the points from the fitted shape (-1.0 until a
    // fit that reports one has succeeded).
    double GetRms() const { return rms; }
    // The names the table viewer knows them by.
    int Run() { return Solve(); }
    double RmsResidual() const { return GetRms(); }
    int GetConstraintType() const { return constraintType; }

    // The solver's callbacks: the M residual rows at xv, and their Jacobian
    // column by column (a[col * M + row]).
    virtual void Residuals(const double* xv, double* f, int* ifail) = 0;
    virtual void Jacobian(const double* xv, double* a, int* ifail) = 0;

    // toAngles 0: v = (cos el cos az, cos el sin az, sin el); 1: el and az of
    // the unit vector v.
    void DirectionAngles(int toAngles, double& el, double& az, Point3DDouble& v) const;
    static void DirectionFromAngles(double el, double az, Point3DDouble& v);
    static void AnglesFromDirection(const Point3DDouble& v, double& el, double& az);

  protected:
    // settings: the fit's solver options and its tolerance setting.
    explicit Regression(const NLSCon::Settings& settings) : settings(&settings) {}

    // The fit's own steps, run by Solve with the tolerance of its settings.
    virtual int Fit(double rtol) = 0;
    // The fit's tolerance: its setting in section "Regression", or the
    // default when the setting is no tolerance at all.
    double SettingsTolerance() const;
    // Runs f; 0 when a CException or memory failure stops it.
    static int Guarded(const std::function<int()>& f);
    // One solver run from x with M = MFIT + nCon rows and the fit's options
    // in the given convergence mode; answers the solver's IERR.
    int RunSolverOnce(double rtol, int convergenceMode);
    // One run in the settings' convergence mode: 1 when it converged (a
    // result at the iteration limit is not a fit).
    int RunSolver(double rtol);

    // Makes the three arrays: x and xscal of N, fi of MFIT zeros.
    void Allocate(int n, int mfit);
    // The tolerance of the settings key in section "Regression".
    static double Tolerance(const char* key, double defaultValue);
    // The number of input points, and point i of the input list of
    // Point3DDouble*.
    int InputCount() const;
    Point3DDouble& InputPoint(int i) const;
    // Replaces every input point, in list order, by a new point at
    // project(point) and deletes the old one; rms becomes the RMS distance
    // the points moved.
    void ProjectInput(const std::function<Point3DDouble(const Point3DDouble&)>& project);
    // The angles in degrees, each folded into 0..90, of the unit direction
    // of (x[0], x[1]) to the x, y and z axes.
    Point3DDouble AxisAngles() const;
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
    const NLSCon::Settings* settings;
    double rms = -1.0;
    int constraintType = 0;
};

VANTREL_CLASS_RECORD(Regression);
