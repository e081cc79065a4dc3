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
//
// The elimination of one good point P, whose marks lie on the stations a
// (Bs, Bp, Bc the derivatives of a mark's misclosures F by its station, P
// and the calibrated camera, W its weights; Equations below):
//   N11_a  = sum Bs^T W Bs      the point's part of station block a;
//   N11c_a = sum Bs^T W Bc      of its coupling with the camera, and
//   Ncc    = sum Bc^T W Bc      of the camera block (camera calibration);
//   b1_a   = sum Bs^T W F       (and Bc^T W F) its part of the right side;
//   N1p_a  = sum Bs^T W Bp      the coupling of block a with P (and
//                               Bc^T W Bp; under a free network P's 7 x 3
//                               datum rows, DatumRows);
//   T      = (Npp + Pp)^-1      with Npp = sum Bp^T W Bp and Pp the
//                               a-priori weights of P's coordinates;
//   u      = bp + Pp (P - P0)   bp = sum Bp^T W F, P0 the a-priori value.
// The reduced system receives D_ab = N11_ab - N1p_a T N1p_b^T between the
// blocks it touches and e_a = b1_a - N1p_a (T u) on the right side. After the
// solve, P's correction is dP = T u - sum_a Y_a^T delta_a with
// Y_a = N1p_a T, both kept from the assembly (tu_, y_).

#include "processing/block_sym_matrix.h"
#include "processing/bundle_data.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class WorkPool;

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
    ~BundleEngine();
    BundleEngine(const BundleEngine&) = delete;
    BundleEngine& operator=(const BundleEngine&) = delete;

    // The threads the assembly, the factorisation, the corrections, the
    // variances and the total error are shared among: 0 (the default)
    // chooses from the cores (at most WorkPool::kMostThreads) and the size of
    // the problem (a small one runs on the calling thread); another value
    // forces that many. Every sum keeps the order of a single loop (each
    // element of the reduced system is summed by one thread, point after
    // point), so the results are the same to the last digit with any number
    // of threads. Progress is reported and a Quit noticed on the calling
    // thread.
    void SetThreads(int threads);
    // Shares the loops out on `pool` (kept by the caller, who outlives the
    // engine) instead of threads of the engine's own: a caller that runs
    // many engines in turn starts its threads once. With the threads
    // SetThreads would have chosen, the results are the same.
    void UsePool(WorkPool* pool);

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
    struct Part;
    // The rotation of each station and its derivative by phi, formed once
    // for a loop over the marks (the stations do not move within it).
    struct StationRotation {
        double m[3][3], d[3][3];
    };
    void FormRotations() const;
    // `rotations` null: formed for the mark.
    bool Evaluate(const BundleMark& mark, Terms& t, bool derivative,
                  const StationRotation* rotations = nullptr) const;
    bool Derivatives(const BundleMark& mark, Equations& eq, const StationRotation* rotations) const;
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
    bool FormPoint(int point, PointBlocks& pb, const StationRotation* rotations) const;
    // The number of parts of a loop over `work` marks, and the pool.
    int PartsFor(std::size_t work) const;
    // The pool the reduced matrix's work is shared in, or null when the
    // problem is too small for threads.
    WorkPool* MatrixPool() const;
    // The marks of the good points, and their number.
    std::size_t GoodMarks(int* goodPoints) const;
    // Splits the good points into `parts` ranges of about equal marks.
    void SplitPoints(int parts);
    // A good point's blocks into pb and its Y, T u and touched blocks; pb.b1
    // then holds e_a. False (pb empty) for a point that takes no part.
    bool EliminatePoint(std::size_t point, PointBlocks& pb);
    // Adds the point's D and e to the blocks of the reduced system that
    // group k forms (e to its right side rhs).
    void AddPoint(std::size_t point, const PointBlocks& pb, int k, double* rhs);
    // Deals the block columns of the reduced matrix out to `parts` parts so
    // that each sums about the same work: the columns by their work (the
    // points' blocks that fall in them), the heaviest first, each to the
    // part with the least so far.
    void DealColumns(int parts);
    // Runs part(k) for each of `parts` parts; a part that stops early (the
    // user's Quit in part 0) stops the others at their next point.
    void RunParts(int parts, const std::function<void(int)>& part) const;
    void SetUpStructure();
    // The centre and spread of the good points, for the datum rows.
    void SetDatumFrame();
    int CameraOf(const BundleStation& st) const;
    void SaveValues(std::vector<double>& out) const;
    void RestoreValues(const std::vector<double>& in);
    // Adds lambda times each station and camera unknown's diagonal to the
    // reduced matrix just built.
    void Damp(double lambda);
    // The damping of Iterate. A step that raises the total error is never
    // taken: it is undone and tried again with Levenberg-Marquardt damping
    // (of each point's block as it is eliminated, then of the reduced
    // system), which shortens it toward the gradient. Plain Gauss-Newton
    // steps are taken as long as they lower the error, so well-conditioned
    // problems iterate as without damping; after a step taken the damping
    // falls tenfold (Iterate), to no less than kSmallestLambda.
    static constexpr double kFirstLambda = 1e-6;
    static constexpr double kSmallestLambda = 1e-12;
    static constexpr double kLargestLambda = 1e8;
    // One step from the system just built at the current values (damped by
    // lambda when it is positive): solved and applied, and kept when the
    // total error e does not exceed eBest by more than `noise`; else the
    // values are put back and the system is built again with lambda raised
    // tenfold (from kFirstLambda). False, the values unchanged, when no
    // damping up to kLargestLambda gives such a step.
    bool DampedStep(double eBest, double noise, double& lambda, double& e);
    void PhotoCoordinates(const BundleMark& mark, const BundleCamera& cam, double* x,
                          double* y) const;

    BundleData& data_;
    int threads_ = 0;  // as SetThreads: 0 automatic
    // scratch of the loops shared out in parts, kept from call to call
    mutable std::unique_ptr<WorkPool> pool_;
    WorkPool* sharedPool_ = nullptr;  // the caller's, as UsePool
    // The pool the loops run on: the caller's, else the engine's own.
    WorkPool* Pool() const { return sharedPool_ ? sharedPool_ : pool_.get(); }
    mutable std::vector<std::unique_ptr<Part>> parts_;
    mutable std::atomic<bool> stopParts_{false};
    mutable std::vector<StationRotation> rotations_;
    std::vector<PointBlocks> batch_;
    std::vector<std::vector<double>> groupRhs_;  // each group's rows of the right side
    std::vector<std::uint32_t> batchGroups_;     // the groups each point of the batch adds to
    std::vector<int> owner_;  // the part that sums each block column (by position)
    int ownerParts_ =
        0;  // the parts owner_ was dealt for         // the points of a batch of the assembly
    mutable std::vector<double> markTerms_;  // of the total error, per mark
    std::vector<std::size_t> split_;  // point ranges of the parts: split_[k] to split_[k + 1]
    int pp_ = 6;  // unknowns of a station block: 6, or 15 under self-calibration
    int cc_ = 0;  // of the calibrated camera: 0, or 10 under camera calibration
    int dd_ = 0;  // datum conditions: 0, or 7 under a free network
    int n_ = 0;   // of the reduced system: stations x pp_ + cc_ + dd_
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
    double damping_ = 0.0;        // of the system last built: 0, or Marquardt's lambda
    std::vector<double> before_;  // the values before a step, for DampedStep
    std::array<double, 3> datumCentre_ = {0, 0, 0};
    double datumSpread_ = 1.0;
};
