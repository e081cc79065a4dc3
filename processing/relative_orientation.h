#pragma once

// Dependent relative orientation: places a second camera station relative to
// a first, known one from the marks of the object points both photographs
// show. Five parameters (three angles of the second camera and two base
// components, the largest base component held at +1 or -1 in the first
// camera's frame) are fitted to the coplanarity condition of each pair of
// rays, from a table of 77 starts in two groups; every converged solution
// that puts nearly all tested points in front of both cameras, with one
// sign of the base, is kept, sorted by its angular RMS, and the best is
// applied to the second station.
//
// Parameters, in this order everywhere: omega, phi, kappa (radians) and the
// base bx, by, bz, all in the first camera's frame; M(omega, phi, kappa)
// maps first-camera coordinates onto second-camera coordinates.

#include "numerics/transform.h"
#include "platform/views/v_ord_collect.h"

#include <array>
#include <memory>
#include <vector>

class CameraStation;
class MatrixDouble;

class RelativeOrientation : public Transform {
    VANTREL_CLASS(RelativeOrientation)
  public:
    enum { NotSet = 0 };
    static constexpr int kStarts = 77;
    static constexpr int kGroup1 = 29;
    using Start = std::array<double, 6>;
    // The start table, rows of (omega, phi, kappa, bx, by, bz).
    static const std::array<Start, kStarts>& StartTable();
    // A converged solution is accepted when the RMS of its rays' misses,
    // each taken as the angle it subtends at the nearer camera, is below
    // this many of the cameras' angles per pixel: a true orientation on
    // marks a pixel or two out passes with any lens, a wrong one does not.
    static constexpr double kMaxRmsPixels = 25.0;
    // ... and when at least this share of the tested pairs meet in front of
    // both cameras with one sign of the base: a far point whose rays are
    // nearly parallel, or a wrongly referenced one, may meet behind them.
    static constexpr double kMinFrontShare = 0.9;

    RelativeOrientation() = default;
    // Both stations must be given.
    RelativeOrientation(CameraStation* cs1, CameraStation* cs2);
    RelativeOrientation(const RelativeOrientation&) = delete;
    RelativeOrientation& operator=(const RelativeOrientation&) = delete;
    ~RelativeOrientation() override;

    // 1 when a solution was applied to the second station, else 0 (the
    // station is then unchanged). The user's Quit is passed on. The same as
    // Prepare, Solve and ApplyBest in turn.
    int Run();

    // Reads what the solve needs from the project (the pairs of marks, the
    // focal lengths, the settings), on the thread that owns the project:
    // false when the two photographs cannot be oriented.
    bool Prepare();
    // The solve on what Prepare read: 1 when a solution was found. It
    // touches nothing outside this object, so that the relative
    // orientations of several pairs can be solved on several threads at
    // once; `report` steps the progress (the owning thread only).
    int Solve(bool report);
    // Applies the best solution found to the second station: 1, or 0 when
    // there is none.
    int ApplyBest();

    // The solver's residuals: one coplanarity value per pair in the
    // equations, 0 when both rays and the base lie in one plane.
    int Residual(const double* x, double* f);
    // Their derivatives by the five parameters, column by column:
    // a[j * numEquations + i] = d f(i) / d x(j).
    int Jacobian(const double* x, double* a);

    struct Evaluation {
        int sign = 0;             // 0 refused, 1 base as given, 2 base negated
        double rms = 0.0;         // RMS miss of the closest kMinFrontShare of
                                  // the pairs, in base units
        double rmsAngle = 0.0;    // RMS angle of those misses (radians)
        double frontShare = 0.0;  // share of the pairs in front with that sign
    };
    // Tests all retained pairs at the six parameters x (negating the base in
    // x for sign 2): the sign is the one that puts more pairs in front, 0
    // when fewer than kMinFrontShare of them are.
    // `closest`, when given, receives the indexes of the pairs the RMS is
    // taken over.
    Evaluation Evaluate(double x[6], std::vector<int>* closest = nullptr);
    // The signed miss of a pair at the six parameters (base as given), as
    // the angle it subtends at the nearer camera: the residual whose RMS
    // Evaluate gives. False for parallel rays.
    bool MissAngle(int pair, const double x[6], double* angle) const;
    // The least-squares optimum of Evaluate's RMS angle from a solution x
    // (sign 1): Levenberg-Marquardt steps on the misses of the closest
    // pairs, each step kept only when the RMS falls, the pairs chosen again
    // after each. Answers the RMS angle reached; x is updated.
    double Polish(double x[6]);
    // The RMS angle below which a solution is accepted (radians).
    double MaxRmsAngle() const;

    // The midpoint of two rays in the first camera's frame (first camera at
    // the origin looking along -z, second at b): false when the point lies
    // behind either camera or the rays are parallel.
    static bool RayIntersect(const double R[3][3], const double q1[3], const double q2[3],
                             const double b[3], double* squaredGap, double point[3]);

    int GetNumSolutions() const { return numSolutions; }
    int GetNumPoints() const { return numPoints; }
    int GetNumPairs() const { return marks1.count(); }
    // Row i (0-based) of the solutions table: 7 values.
    void GetSolution(int i, double row[7]) const;
    int GetBaseComponent() const { return baseComponent; }

  private:
    enum Mode { kSubset, kAllPoints };
    int Attempt(Mode mode, bool report);
    int SelectPoints(Mode mode);
    int SelectSubset();
    void ToFiveParameters(double x[6], bool choose);
    void ToSixParameters(double x[6]) const;
    void RecordSolution(const double x[6], double rms);
    void Apply(const double x[6]);
    void FocalLengths(double& f1, double& f2) const;
    // MissAngle with the rotation already formed from the angles.
    bool MissAngleAt(const double R[3][3], const double b[3], int pair, double* angle) const;

    int baseComponent = NotSet;
    double heldComponent = 1.0;
    CameraStation* cs1 = nullptr;
    CameraStation* cs2 = nullptr;
    // Per pair in the equations: the products of the two photo vectors.
    std::vector<std::array<double, 9>> coordProds;
    VOrdCollect marks1;
    VOrdCollect marks2;
    int numPoints = 0;
    int numEquations = 0;
    std::unique_ptr<MatrixDouble> solutions;
    int numSolutions = 0;
    // Photo coordinates (x1, y1, x2, y2; millimetres) of each pair of marks.
    std::vector<std::array<double, 4>> coords;
    // The rays of each pair in the cameras' frames: (-x1/f1, -y1/f1, 1) and
    // (-x2/f2, -y2/f2, 1).
    std::vector<std::array<double, 6>> rays;
    // What Prepare read: every pair in the first photograph's order, the
    // focal lengths (millimetres), the tolerance, the subset's sizes and
    // the largest RMS angle accepted.
    bool prepared = false;
    VOrdCollect pairMarks1;
    VOrdCollect pairMarks2;
    std::vector<std::array<double, 4>> pairCoords;
    double focal1 = 0.0;
    double focal2 = 0.0;
    double tolerance = 0.1;
    int maxSubset = 200;
    int useSubset = 35;
    double acceptedRmsAngle = 0.0;
};

VANTREL_CLASS_RECORD(RelativeOrientation);
