#pragma once

// The numeric engine of a bundle adjustment pass, on plain data. Each
// iteration forms the condition equations of every mark, eliminates every
// object point through its own 3 x 3 block into a block-sparse reduced system
// of the station, camera and datum unknowns (a point adds only to the blocks
// of the stations that see it, the camera and the datum), factors and solves
// that system and corrects points, stations and camera. The posterior
// variances use the blocks of the inverse on the factor's structure only.
//
// Unknowns of the reduced system, in order: per station om, ph, ka, X, Y, Z
// (and under self-calibration f, xp, yp, xs, ys, K1, K2, P1, P2 of its own
// camera); under camera calibration the ten values of the calibrated camera;
// under a free network seven Lagrange multipliers. A correction is
// subtracted: value -= delta.

#include "processing/block_sym_matrix.h"
#include "processing/bundle_data.h"

#include <array>
#include <functional>
#include <vector>

class BundleEngine {
  public:
    // The two condition equations of one mark, linearised.
    struct Equations {
        double F[2] = {0, 0};   // misclosures Fx, Fy
        double Bs[2][15] = {};  // station block (6 or 15 columns)
        double Bp[2][3] = {};   // point block
        double Bc[2][10] = {};  // calibrated camera block
        double W[2] = {0, 0};   // weights of x and y
    };

    // Throws MathException when a camera is shared by stations under
    // self-calibration.
    explicit BundleEngine(BundleData& data);

    // Called after each iteration with (iteration, E); 0 aborts the pass.
    std::function<int(int, double)> callback;
    // Called at the first iteration before the a-priori point values are
    // taken (the pass recomputes approximations there).
    std::function<void()> beforeFirstIteration;

    int StationUnknowns() const { return pp_; }
    int CameraUnknowns() const { return cc_; }
    int Size() const { return n_; }
    int StationStart(int station) const { return station * pp_; }
    int CameraStart() const { return int(data_.stations.size()) * pp_; }
    int DatumStart() const { return CameraStart() + cc_; }

    // The misclosures of a mark at the current values; false when the mark
    // cannot be evaluated (the point in the camera's plane, w = 0).
    bool MarkMisclosure(const BundleMark& mark, double F[2]) const;
    // A mark's photo coordinates corrected for the lens (millimetres from
    // the principal point, y up): the ray of the mark runs along (x, y, -f)
    // in the camera's frame. False for a mark without a station or a value
    // that is not finite.
    bool CorrectedCoordinates(const BundleMark& mark, double* x, double* y) const;
    // Misclosures, derivatives (held quantities' columns zero) and weights.
    bool ObservationDerivatives(const BundleMark& mark, Equations& eq) const;
    // Places a point where it best fits its marks with the stations and the
    // cameras held: from the candidate (or its present value) whose marks,
    // each counted at most to `limit` standard deviations and in full behind
    // the camera, fit best, Gauss-Newton steps over the marks within the
    // limit. False, and the point unchanged, when no candidate puts two
    // marks within it or a coordinate is held.
    bool IntersectPoint(int point, const std::vector<std::array<double, 3>>& candidates,
                        double limit);
    // The 7 x 3 datum rows of a point at its current coordinates, about the
    // centre of the points of the last assembly and over their spread.
    void DatumRows(const BundlePoint& point, double rows[7][3]) const;

    // Forms the reduced system at the current values: the matrix (with the
    // station and camera weights) and the right side.
    void BuildReducedSystem();
    const BlockSymMatrix& ReducedMatrix() const { return nMatrix_; }
    const std::vector<double>& ReducedRightSide() const { return b_; }
    // Factors the reduced system, solves it and applies the corrections.
    void SolveAndUpdate();
    // The correction of the last solve.
    const std::vector<double>& Correction() const { return delta_; }

    // The total error of the current values: sqrt(sum of weighted squared
    // misclosures / (2 m)) over the m marks that take part.
    double TotalError() const;
    // Runs the iterations; 1 when converged within the limit. No iteration
    // raises the total error: a step that would is retried damped. Throws
    // MathException on a non-finite total error at the start or a callback
    // that answers 0, UserTerminatedException on a Quit; a first iteration
    // that finds no lowering step does not converge.
    int Iterate();
    // Posterior variances into every quantity's `posterior` (after Iterate
    // converged; needs the factor of the last iteration).
    void ComputeVariances();

    // The rotation matrix of a station's omega, phi, kappa and (when d is
    // given) its derivative by phi.
    static void Rotation(double om, double ph, double ka, double m[3][3], double d[3][3]);

    int IterationsDone() const { return iterationsDone_; }
    double LastError() const { return lastError_; }
    // The total error at the start of the last Iterate.
    double StartError() const { return startError_; }

  private:
    struct PointBlocks;
    struct Terms;
    bool Evaluate(const BundleMark& mark, Terms& t, bool derivative) const;
    // The photo coordinates and the lens terms of a mark into t (F the
    // corrected coordinates).
    void Lens(const BundleMark& mark, const BundleCamera& cam, Terms& t) const;
    // The sum over a point's marks of their weighted squared misclosures,
    // each at most limit2 (and limit2 behind the camera); `within` counts
    // those below it.
    double PointCost(int point, double limit2, int& within) const;
    // The blocks of one point at the current values: its touched blocks,
    // couplings and its inverse block. False when no mark takes part or the
    // marks do not fix the point (its block cannot be inverted).
    bool FormPoint(int point, PointBlocks& pb) const;
    void SetUpStructure();
    // The centre and spread of the good points, for the datum rows.
    void SetDatumFrame();
    int CameraOf(const BundleStation& st) const;
    void SaveValues(std::vector<double>& out) const;
    void RestoreValues(const std::vector<double>& in);
    // Adds lambda times each station and camera unknown's diagonal to the
    // reduced matrix just built.
    void Damp(double lambda);
    void PhotoCoordinates(const BundleMark& mark, const BundleCamera& cam, double* x,
                          double* y) const;

    BundleData& data_;
    int pp_ = 6;
    int cc_ = 0;
    int dd_ = 0;
    int n_ = 0;
    std::vector<std::vector<int>> pointMarks_;  // marks of each point, by station
    BlockSymMatrix nMatrix_;
    std::vector<double> b_;
    std::vector<double> delta_;
    // per point, from the last assembly: T u and Y_a = N1p_a T of each
    // touched block, for the point corrections
    std::vector<double> tu_;
    std::vector<std::vector<double>> y_;
    std::vector<std::vector<int>> touched_;
    bool structureReady_ = false;
    int iterationsDone_ = 0;
    double lastError_ = 0.0;
    double startError_ = 0.0;
    double damping_ = 0.0;  // of the system last built: 0, or Marquardt's lambda
    std::array<double, 3> datumCentre_ = {0, 0, 0};
    double datumSpread_ = 1.0;
};
