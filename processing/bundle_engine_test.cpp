#include "processing/bundle_engine.h"

#include "processing/testdata/ceres_reference.h"
#include "processing/testdata/synthetic.h"
#include "processing/work_pool.h"
#include "services/math_exception.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

synthetic::Options Perturbed(double noise = 0.5) {
    synthetic::Options o;
    o.pixelNoise = noise;
    o.stationShift = 0.05;
    o.angleShift = 3.0;
    o.pointShift = 0.05;
    return o;
}

// The quantity behind each unknown of the reduced system.
std::vector<const BundleQuantity*> Unknowns(const BundleData& d) {
    std::vector<const BundleQuantity*> u;
    for (const BundleStation& s : d.stations) {
        for (const BundleQuantity& q : s.value) u.push_back(&q);
        if (d.selfCalibration)
            for (int j = 0; j < 9; ++j) u.push_back(&d.cameras[s.camera].value[j]);
    }
    if (d.cameraCalibration)
        for (const BundleQuantity& q : d.cameras[d.calibCamera].value) u.push_back(&q);
    return u;
}

// The mark equations as blocks of the full unknown vector: the reduced
// unknowns, then 3 per point.
struct Dense {
    int n = 0;             // reduced unknowns
    int np = 0;            // points
    Eigen::MatrixXd full;  // normal matrix with the points, weights included
    Eigen::VectorXd rhs;
};

// The literal dense normal equations of every unknown, points included
// (datum rows under a free network as a border).
Dense FullNormals(const BundleEngine& e, const BundleData& d) {
    Dense r;
    r.n = e.Size();
    r.np = int(d.points.size());
    const int N = r.n + 3 * r.np;
    r.full = Eigen::MatrixXd::Zero(N, N);
    r.rhs = Eigen::VectorXd::Zero(N);
    const int S = e.CameraStart(), C = e.CameraUnknowns(), pp = e.StationUnknowns();
    for (const BundleMark& mk : d.marks) {
        if (!d.points[mk.point].good) continue;
        BundleEngine::Equations eq;
        if (!e.ObservationDerivatives(mk, eq)) continue;
        Eigen::MatrixXd B = Eigen::MatrixXd::Zero(2, N);
        for (int r2 = 0; r2 < 2; ++r2) {
            for (int c = 0; c < pp; ++c) B(r2, mk.station * pp + c) = eq.Bs[r2][c];
            for (int c = 0; c < C; ++c) B(r2, S + c) = eq.Bc[r2][c];
            for (int c = 0; c < 3; ++c) B(r2, r.n + 3 * mk.point + c) = eq.Bp[r2][c];
        }
        Eigen::Matrix2d W = Eigen::Vector2d(eq.W[0], eq.W[1]).asDiagonal();
        r.full += B.transpose() * W * B;
        r.rhs += B.transpose() * W * Eigen::Vector2d(eq.F[0], eq.F[1]);
    }
    std::vector<const BundleQuantity*> u = Unknowns(d);
    for (Eigen::Index j = 0; j < Eigen::Index(u.size()); ++j) {
        r.full(j, j) += u[j]->Weight();
        r.rhs(j) -= u[j]->Weight() * (u[j]->apriori - u[j]->value);
    }
    for (int p = 0; p < r.np; ++p) {
        if (!d.points[p].good) continue;
        for (int c = 0; c < 3; ++c) {
            const BundleQuantity& q = d.points[p].value[c];
            const double w = d.freeNetwork ? 0.0 : q.Weight();
            r.full(r.n + 3 * p + c, r.n + 3 * p + c) += w;
            r.rhs(r.n + 3 * p + c) -= w * (q.apriori - q.value);
        }
        if (d.freeNetwork) {
            double g[7][3];
            e.DatumRows(d.points[p], g);
            for (int i = 0; i < 7; ++i)
                for (int c = 0; c < 3; ++c) {
                    r.full(e.DatumStart() + i, r.n + 3 * p + c) = g[i][c];
                    r.full(r.n + 3 * p + c, e.DatumStart() + i) = g[i][c];
                }
        }
    }
    return r;
}

struct Variant {
    const char* name;
    int selfCalibration, cameraCalibration, freeNetwork, fiducial;
};
const Variant kVariants[] = {
    {"plain", 0, 0, 0, 0},
    {"self-calibration", 1, 0, 0, 0},
    {"camera calibration", 0, 1, 0, 0},
    {"camera calibration, fiducials", 0, 1, 0, 1},
    {"free network", 0, 0, 1, 0},
};

synthetic::Scene SceneOf(const Variant& v, synthetic::Options o = Perturbed()) {
    o.selfCalibration = v.selfCalibration;
    o.cameraCalibration = v.cameraCalibration;
    o.freeNetwork = v.freeNetwork;
    o.fiducial = v.fiducial;
    return synthetic::Make(o);
}

// Every column of the mark equations is the derivative of the misclosure
// the engine evaluates, including the principal point, format and aspect
// columns through the photo coordinates (the format height column has the
// sign of y = yp - b * height).
TEST(BundleEngine, DerivativesAreCentralDifferencesOfTheMisclosure) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        synthetic::Scene sc = SceneOf(v);
        BundleData& d = sc.data;
        // nothing held, so that every column is compared
        for (BundleCamera& c : d.cameras)
            for (BundleQuantity& q : c.value) q.fixed = 0;
        BundleEngine e(d);
        for (int mi : {0, 17, 233, 501}) {
            const BundleMark mk = d.marks[mi];
            BundleEngine::Equations eq;
            ASSERT_TRUE(e.ObservationDerivatives(mk, eq));
            double F[2];
            ASSERT_TRUE(e.MarkMisclosure(mk, F));
            EXPECT_EQ(F[0], eq.F[0]);
            EXPECT_EQ(F[1], eq.F[1]);
            auto check = [&](BundleQuantity& q, double analytic[2], const std::string& what,
                             double h) {
                const double keep = q.value;
                double fp[2], fm[2];
                q.value = keep + h;
                e.MarkMisclosure(mk, fp);
                q.value = keep - h;
                e.MarkMisclosure(mk, fm);
                q.value = keep;
                for (int r = 0; r < 2; ++r) {
                    const double fd = (fp[r] - fm[r]) / (2 * h);
                    EXPECT_NEAR(analytic[r], fd, 1e-6 * std::fabs(fd) + 1e-6)
                        << what << " row " << r << " mark " << mi;
                }
            };
            BundleStation& st = d.stations[mk.station];
            for (int j = 0; j < 6; ++j) {
                double a[2] = {eq.Bs[0][j], eq.Bs[1][j]};
                check(st.value[j], a, "station " + std::to_string(j), j < 3 ? 1e-6 : 1e-5);
            }
            for (int j = 0; j < 3; ++j) {
                double a[2] = {eq.Bp[0][j], eq.Bp[1][j]};
                check(d.points[mk.point].value[j], a, "point " + std::to_string(j), 1e-5);
            }
            auto camStep = [](int j) {
                return j == kBundleK2 ? 1e-13 : (j >= kBundleK1 && j <= kBundleP2) ? 1e-9 : 1e-5;
            };
            if (v.selfCalibration)
                for (int j = 0; j < 9; ++j) {
                    double a[2] = {eq.Bs[0][6 + j], eq.Bs[1][6 + j]};
                    check(d.cameras[st.camera].value[j], a, "camera " + std::to_string(j),
                          camStep(j));
                }
            if (v.cameraCalibration)
                for (int j = 0; j < kBundleCameraValues; ++j) {
                    double a[2] = {eq.Bc[0][j], eq.Bc[1][j]};
                    check(d.cameras[d.calibCamera].value[j], a, "camera " + std::to_string(j),
                          camStep(j));
                }
        }
    }
}

TEST(BundleEngine, HeldQuantitiesHaveZeroColumns) {
    synthetic::Scene sc = SceneOf(kVariants[1]);
    BundleData& d = sc.data;
    d.stations[0].value[kBundleOmega].fixed = 1;
    d.stations[0].value[kBundleY].variance = 0.0;  // a zero deviation holds it too
    d.points[0].value[2].fixed = 1;
    BundleEngine e(d);
    for (const BundleMark& mk : d.marks) {
        if (mk.station != 0 || mk.point != 0) continue;
        BundleEngine::Equations eq;
        ASSERT_TRUE(e.ObservationDerivatives(mk, eq));
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(0.0, eq.Bs[r][kBundleOmega]);
            EXPECT_EQ(0.0, eq.Bs[r][kBundleY]);
            EXPECT_EQ(0.0, eq.Bs[r][6 + kBundleFormatHeight]);  // fixed by the settings
            EXPECT_EQ(0.0, eq.Bp[r][2]);
            EXPECT_NE(0.0, eq.Bs[r][kBundleX]);
        }
    }
}

// The block-sparse reduced system equals the literal dense elimination of the
// points from the full normal equations.
TEST(BundleEngine, ReducedSystemEqualsTheDenseElimination) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        synthetic::Options o = Perturbed();
        o.points = 100;        // the dense references grow with the cube of the points
        o.photosPerPoint = 4;  // stations that share no point leave blocks empty
        synthetic::Scene sc = SceneOf(v, o);
        BundleData& d = sc.data;
        BundleEngine e(d);
        e.BuildReducedSystem();
        Dense full = FullNormals(e, d);
        const int n = full.n, m = int(full.full.rows()) - n;
        // Per point, D = N11 - N1p T N1p^T over the n reduced unknowns.
        Eigen::MatrixXd reduced = full.full.topLeftCorner(n, n);
        Eigen::VectorXd rhs = full.rhs.head(n);
        for (int p = 0; p < m / 3; ++p) {
            Eigen::MatrixXd n1p = full.full.block(0, n + 3 * p, n, 3);
            Eigen::Matrix3d t = full.full.block(n + 3 * p, n + 3 * p, 3, 3).inverse();
            reduced -= n1p * t * n1p.transpose();
            rhs -= n1p * (t * full.rhs.segment(n + 3 * p, 3));
        }
        Eigen::MatrixXd ours(n, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) ours(i, j) = e.ReducedMatrix().At(i, j);
        // each block against its own scale (the weights span many decades)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double scale =
                    std::sqrt(std::fabs(reduced(i, i)) * std::fabs(reduced(j, j))) + 1e-300;
                ASSERT_NEAR(reduced(i, j) / scale, ours(i, j) / scale, 1e-9) << i << "," << j;
            }
        Eigen::VectorXd b = Eigen::Map<const Eigen::VectorXd>(e.ReducedRightSide().data(), n);
        EXPECT_LE((b - rhs).cwiseAbs().maxCoeff(), 1e-9 * (rhs.cwiseAbs().maxCoeff() + 1));
    }
}

// Shared out among threads, the reduced system, the total error, the
// corrections and the variances are those of one thread to the last digit:
// every sum keeps the order of a single loop. So on a pool the caller keeps
// for several engines in turn, with fewer threads than the engine asks for.
TEST(BundleEngine, ThreadsGiveTheOneThreadResult) {
    WorkPool pool(3);
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        synthetic::Options o = Perturbed();
        o.stations = 16;  // every one sees every point: the factorisation is shared
        o.points = 100;
        const synthetic::Scene sc = SceneOf(v, o);
        BundleData one = sc.data;
        BundleEngine e1(one);
        e1.SetThreads(1);
        e1.BuildReducedSystem();
        const int n = e1.Size();
        std::vector<double> matrix, rhs;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) matrix.push_back(e1.ReducedMatrix().At(i, j));
            rhs.push_back(e1.ReducedRightSide()[i]);
        }
        const double error = e1.TotalError();
        const int converged = e1.Iterate();
        e1.ComputeVariances();
        for (int shared = 0; shared < 2; ++shared) {
            SCOPED_TRACE(shared ? "on the caller's pool" : "on threads of its own");
            BundleData four = sc.data;
            BundleEngine e4(four);
            e4.SetThreads(4);
            if (shared) e4.UsePool(&pool);
            e4.BuildReducedSystem();
            ASSERT_EQ(n, e4.Size());
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j)
                    ASSERT_EQ(matrix[std::size_t(i * n + j)], e4.ReducedMatrix().At(i, j))
                        << i << "," << j;
                ASSERT_EQ(rhs[std::size_t(i)], e4.ReducedRightSide()[i]) << i;
            }
            EXPECT_EQ(error, e4.TotalError());
            ASSERT_EQ(converged, e4.Iterate());
            EXPECT_EQ(e1.IterationsDone(), e4.IterationsDone());
            EXPECT_EQ(e1.LastError(), e4.LastError());
            e4.ComputeVariances();
            for (std::size_t p = 0; p < one.points.size(); ++p)
                for (int j = 0; j < 3; ++j) {
                    ASSERT_EQ(one.points[p].value[j].value, four.points[p].value[j].value);
                    ASSERT_EQ(one.points[p].value[j].posterior, four.points[p].value[j].posterior);
                }
            for (std::size_t k = 0; k < one.stations.size(); ++k)
                for (int j = 0; j < 6; ++j) {
                    ASSERT_EQ(one.stations[k].value[j].value, four.stations[k].value[j].value);
                    ASSERT_EQ(one.stations[k].value[j].posterior,
                              four.stations[k].value[j].posterior);
                }
        }
    }
}

TEST(BundleEngine, ExactMarksGiveZeroErrorAndKeepTheTruth) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        synthetic::Options o;
        synthetic::Scene sc = SceneOf(v, o);
        BundleData& d = sc.data;
        BundleEngine e(d);
        EXPECT_LT(e.TotalError(), 1e-9);
        ASSERT_EQ(1, e.Iterate());
        EXPECT_EQ(1, e.IterationsDone());
        EXPECT_LT(e.LastError(), 1e-7);
        for (std::size_t k = 0; k < d.stations.size(); ++k)
            for (int j = 0; j < 6; ++j)
                EXPECT_NEAR(sc.truth.stations[k].value[j].value, d.stations[k].value[j].value,
                            1e-9);
        for (std::size_t p = 0; p < d.points.size(); ++p)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(sc.truth.points[p].value[j].value, d.points[p].value[j].value, 1e-9);
    }
}

// From perturbed starts with noise the engine reaches the optimum that Ceres
// finds for the same residuals, priors and held quantities.
TEST(BundleEngine, ConvergesToTheCeresOptimum) {
    for (const Variant& v : {kVariants[0], kVariants[1], kVariants[2], kVariants[3]}) {
        SCOPED_TRACE(v.name);
        synthetic::Scene sc = SceneOf(v);
        BundleData& d = sc.data;
        ceres_reference::Problem ref = ceres_reference::Build(d);
        ceres::Solver::Summary summary;
        ceres::Solve(ceres_reference::Options(ceres_reference::Solver::kDenseSchur),
                     ref.problem.get(), &summary);
        ASSERT_TRUE(summary.IsSolutionUsable()) << summary.FullReport();

        BundleEngine e(d);
        ASSERT_EQ(1, e.Iterate());
        EXPECT_LE(e.IterationsDone(), 15);
        // Ceres's cost is half the weighted sum of squares
        const double m = double(d.marks.size());
        EXPECT_NEAR(std::sqrt(2 * summary.final_cost / (2 * m)), e.LastError(),
                    1e-6 * e.LastError());
        for (std::size_t k = 0; k < d.stations.size(); ++k)
            for (int j = 0; j < 6; ++j) {
                const double scale = j < 3 ? 1.0 : 10.0;
                EXPECT_NEAR(ref.stations[k][j], d.stations[k].value[j].value, 1e-6 * scale)
                    << "station " << k << " value " << j;
            }
        for (std::size_t p = 0; p < d.points.size(); ++p)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(ref.points[p][j], d.points[p].value[j].value, 1e-6 * 10.0);
        for (std::size_t c = 0; c < d.cameras.size(); ++c)
            for (int j = 0; j < kBundleCameraValues; ++j)
                EXPECT_NEAR(ref.cameras[c][j], d.cameras[c].value[j].value,
                            1e-6 * (std::fabs(ref.cameras[c][j]) + 1e-6))
                    << "camera " << c << " value " << j;
    }
}

// Posterior variances are the diagonal of the inverse of the full normal
// matrix (points included); held quantities get back their a-priori variance.
TEST(BundleEngine, VariancesAreTheInverseOfTheFullNormalMatrix) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        synthetic::Options o = Perturbed();
        o.points = 100;
        o.photosPerPoint = v.freeNetwork ? 0 : 3;
        synthetic::Scene sc = SceneOf(v, o);
        BundleData& d = sc.data;
        // (a held angle would compete with the datum of a free network)
        if (!v.freeNetwork) d.stations[2].value[kBundleKappa].fixed = 1;
        BundleEngine e(d);
        ASSERT_EQ(1, e.Iterate());
        e.ComputeVariances();
        Dense full = FullNormals(e, d);
        // The bordered matrix of a free network loses digits in any
        // elimination: its reference is inverted in extended precision, and
        // the engine's variances hold to 1e-5 there.
        using MatrixXl = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
        Eigen::MatrixXd q = v.freeNetwork
                                ? MatrixXl(full.full.cast<long double>()).inverse().cast<double>()
                                : Eigen::MatrixXd(full.full.inverse());
        const double tolerance = v.freeNetwork ? 1e-5 : 1e-6;
        std::vector<const BundleQuantity*> u = Unknowns(d);
        for (std::size_t j = 0; j < u.size(); ++j)
            EXPECT_NEAR(q(j, j), u[j]->posterior, tolerance * std::fabs(q(j, j))) << j;
        if (!v.freeNetwork) {
            EXPECT_DOUBLE_EQ(d.stations[2].value[kBundleKappa].variance,
                             d.stations[2].value[kBundleKappa].posterior);
        }
        for (std::size_t p = 0; p < d.points.size(); ++p)
            for (int c = 0; c < 3; ++c) {
                const int i = full.n + 3 * int(p) + c;
                EXPECT_NEAR(q(i, i), d.points[p].value[c].posterior,
                            tolerance * std::fabs(q(i, i)));
            }
    }
}

// Under a free network the corrections of the points obey the seven inner
// constraints in every iteration, and the first correction is that of the
// bordered dense system.
TEST(BundleEngine, FreeNetworkHoldsTheDatumConditions) {
    synthetic::Options o = Perturbed();
    o.points = 100;
    synthetic::Scene sc = SceneOf(kVariants[4], o);
    BundleData& d = sc.data;
    BundleEngine e(d);
    e.BuildReducedSystem();
    Dense full = FullNormals(e, d);
    using MatrixXl = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
    using VectorXl = Eigen::Matrix<long double, Eigen::Dynamic, 1>;
    Eigen::VectorXd ref = MatrixXl(full.full.cast<long double>())
                              .fullPivLu()
                              .solve(VectorXl(full.rhs.cast<long double>()))
                              .cast<double>();
    std::vector<BundlePoint> before = d.points;
    e.SolveAndUpdate();
    for (int i = 0; i < e.DatumStart(); ++i)
        EXPECT_NEAR(ref(i), e.Correction()[i], 1e-7 * (std::fabs(ref(i)) + 1e-3)) << i;
    for (std::size_t p = 0; p < d.points.size(); ++p)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ref(full.n + 3 * p + c),
                        before[p].value[c].value - d.points[p].value[c].value, 1e-7);

    int checked = 0;
    e.callback = [&](int, double) {
        double sum[7] = {};
        for (std::size_t p = 0; p < d.points.size(); ++p) {
            double g[7][3];
            e.DatumRows(before[p], g);
            for (int i = 0; i < 7; ++i)
                for (int c = 0; c < 3; ++c)
                    sum[i] += g[i][c] * (before[p].value[c].value - d.points[p].value[c].value);
        }
        for (double s : sum) EXPECT_NEAR(0.0, s, 1e-8);
        before = d.points;
        ++checked;
        return 1;
    };
    before = d.points;
    ASSERT_EQ(1, e.Iterate());
    EXPECT_GE(checked, 2);
}

// A free network far from the origin solves as it does about it: the datum
// rows about the points' centre keep the datum block from being taken for
// singular (the rows about the origin all follow the translations there).
TEST(BundleEngine, FreeNetworkFarFromTheOriginSolvesAsAtIt) {
    synthetic::Scene base = SceneOf(kVariants[4]);
    BundleData ref = base.data;
    ASSERT_EQ(1, BundleEngine(ref).Iterate());
    for (double offset : {1e3, 1e6}) {
        SCOPED_TRACE(offset);
        BundleData d = base.data;
        auto move = [offset](BundleQuantity& q, int axis) {
            const double by = offset * (axis + 1);
            q.value += by;
            q.apriori += by;
        };
        for (BundlePoint& p : d.points)
            for (int j = 0; j < 3; ++j) move(p.value[j], j);
        for (BundleStation& st : d.stations)
            for (int j = 0; j < 3; ++j) move(st.value[kBundleX + j], j);
        ASSERT_EQ(1, BundleEngine(d).Iterate());
        for (std::size_t k = 0; k < d.stations.size(); ++k)
            for (int j = 0; j < 6; ++j) {
                const double by = j < 3 ? 0.0 : offset * (j - 2);
                EXPECT_NEAR(ref.stations[k].value[j].value, d.stations[k].value[j].value - by,
                            1e-9 * offset);
            }
    }
}

// A scene scaled to 0.5, 250 and 1000 and brought to its working scale
// solves to the same result up to that scale.
TEST(BundleEngine, WorkingScaleLeavesTheResult) {
    synthetic::Scene base = SceneOf(kVariants[0]);
    BundleData ref = base.data;
    BundleEngine(ref).Iterate();
    for (double size : {0.5, 250.0, 1000.0}) {
        SCOPED_TRACE(size);
        const double c = size / 10.0;
        BundleData d = base.data;
        d.ScalePositions(c);
        double s = 0;
        ASSERT_TRUE(BundleWorkingScale(size, &s));
        EXPECT_DOUBLE_EQ(size < 1 ? 20.0 : size > 500 ? 0.1 : 1.0, s);
        d.ScalePositions(s);
        ASSERT_EQ(1, BundleEngine(d).Iterate());
        d.ScalePositions(1 / s);
        for (std::size_t k = 0; k < d.stations.size(); ++k)
            for (int j = 0; j < 6; ++j) {
                const double f = j < 3 ? 1.0 : c;
                EXPECT_NEAR(ref.stations[k].value[j].value * f, d.stations[k].value[j].value,
                            1e-9 * 10 * f);
            }
        for (std::size_t p = 0; p < d.points.size(); ++p)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(ref.points[p].value[j].value * c, d.points[p].value[j].value,
                            1e-9 * 10 * c);
    }
    double s = 0;
    for (double bad : {0.0, -3.0, double(INFINITY), double(NAN)})
        EXPECT_FALSE(BundleWorkingScale(bad, &s)) << bad;
}

// E as the convergence rule and the callback see it.
TEST(BundleEngine, ConvergenceRuleAndCallbackValue) {
    // Iterations whose errors are given: a scene of exact marks whose
    // callback reports the iteration; the rule is checked on E sequences.
    struct Case {
        double e0, e, tol;
        bool converged;
    } cases[] = {
        {0.0, 0.8, 1.0, true},   // first iteration below the tolerance
        {0.0, 1.2, 1.0, false},  // first iteration above it
        {1.2, 1.15, 1.0, true},  // fell by 0.05
        {1.2, 0.9, 1.0, false},  // fell by 0.3
        {1.0, 1.5, 1.0, true},   // rose by less than the tolerance
        {1.0, 2.5, 1.0, false},  // rose by more
    };
    for (const Case& c : cases) {
        const double d = c.e0 - c.e;
        const bool converged = std::fabs(d) < c.tol && d <= c.tol / 10;
        EXPECT_EQ(c.converged, converged) << c.e0 << " -> " << c.e;
    }
    // The engine applies that rule: with a tolerance above the first E it
    // stops after one iteration, with iterations 1 below it it fails.
    synthetic::Scene sc = SceneOf(kVariants[0]);
    {
        BundleData d = sc.data;
        d.tolerance = 1e6;
        BundleEngine e(d);
        std::vector<double> seen;
        e.callback = [&](int i, double v) {
            seen.push_back(v);
            return 1;
        };
        EXPECT_EQ(1, e.Iterate());
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(e.LastError(), seen[0]);
    }
    {
        BundleData d = sc.data;
        d.tolerance = 1e-30;
        d.iterations = 1;
        EXPECT_EQ(0, BundleEngine(d).Iterate());
    }
    {
        // a callback answering 0 aborts
        BundleData d = sc.data;
        BundleEngine e(d);
        e.callback = [](int, double) { return 0; };
        EXPECT_THROW(e.Iterate(), MathException);
    }
}

// A mark with the point in the camera's plane (w = 0) is left out; with no
// mark left the total error is not finite and the pass fails.
TEST(BundleEngine, MarksInTheCameraPlaneAreLeftOut) {
    synthetic::Scene sc = SceneOf(kVariants[0], synthetic::Options());
    BundleData& d = sc.data;
    // Station 0 looks along -x (phi = 90 degrees, so that w = dX + 6e-17 dZ)
    // and point 50 stands at its x and height: w = 0 exactly. The other
    // marks are made again for the new geometry.
    BundleStation& st = d.stations[0];
    st.value[kBundleOmega].value = st.value[kBundleKappa].value = 0.0;
    st.value[kBundlePhi].value = 3.14159265358979323846 / 2;
    BundlePoint& p = d.points[50];
    p.value[0].value = st.value[kBundleX].value;
    p.value[2].value = st.value[kBundleZ].value;
    for (BundleStation& s : d.stations)
        for (BundleQuantity& q : s.value) q.apriori = q.value;
    for (BundlePoint& pt : d.points)
        for (BundleQuantity& q : pt.value) q.apriori = q.value;
    d.marks.clear();
    for (int k = 0; k < int(d.stations.size()); ++k)
        for (int i = 0; i < int(d.points.size()); ++i) {
            BundleMark mk;
            mk.point = i;
            mk.station = k;
            if (synthetic::MakeMark(d.stations[k], d.cameras[0], d.points[i], 0, &mk))
                d.marks.push_back(mk);
        }
    // both held, so that w stays exactly 0 through the iterations
    for (BundleQuantity& q : st.value) q.fixed = 1;
    for (BundleQuantity& q : p.value) q.fixed = 1;
    BundleMark inPlane;
    inPlane.point = 50;
    inPlane.station = 0;
    inPlane.a = inPlane.b = 0.5;
    d.marks.push_back(inPlane);
    BundleEngine e(d);
    for (const BundleMark& mk : d.marks)
        if (mk.point == 50 && mk.station == 0) {
            double F[2];
            EXPECT_FALSE(e.MarkMisclosure(mk, F));
        }
    BundleData none = d;
    none.marks.assign(1, inPlane);
    EXPECT_TRUE(std::isfinite(e.TotalError()));
    EXPECT_EQ(1, e.Iterate());

    BundleEngine n(none);
    EXPECT_FALSE(std::isfinite(n.TotalError()));
    EXPECT_THROW(n.Iterate(), MathException);
}

// A quantity whose a-priori variance is zero is held at its a-priori value
// and adds nothing to the total error, even when it starts elsewhere.
TEST(BundleEngine, ZeroVarianceIsHeldAtTheAprioriValue) {
    synthetic::Scene sc = SceneOf(kVariants[1]);
    BundleData zero = sc.data;
    zero.stations[3].value[kBundleX].variance = 0.0;
    zero.stations[3].value[kBundleX].value += 0.3;
    zero.cameras[5].value[kBundleFocal].variance = 0.0;
    BundleData flagged = sc.data;
    flagged.stations[3].value[kBundleX].fixed = 1;
    flagged.cameras[5].value[kBundleFocal].fixed = 1;
    BundleEngine ez(zero), ef(flagged);
    ASSERT_EQ(1, ez.Iterate());
    ASSERT_EQ(1, ef.Iterate());
    EXPECT_EQ(sc.data.stations[3].value[kBundleX].apriori, zero.stations[3].value[kBundleX].value);
    EXPECT_EQ(50.0, zero.cameras[5].value[kBundleFocal].value);
    EXPECT_NEAR(ef.LastError(), ez.LastError(), 1e-9);
    EXPECT_LT(ez.LastError(), 10.0);
}

}  // namespace

// Starts far from the solution, where a plain step overshoots (from each the
// first plain step raises the total error or meets a pivot that is not
// positive definite): no iteration raises the error, and the pass converges
// near the noise, or (from the farthest start) ends lower than it began.
TEST(BundleEngine, NoIterationRaisesTheError) {
    struct Start {
        double stationShift, angleShift, pointShift;
        bool converges;
    } starts[] = {{0.3, 30.0, 5.0, true}, {0.6, 30.0, 2.0, true}, {0.6, 5.0, 5.0, false}};
    for (const Start& s : starts) {
        SCOPED_TRACE(testing::Message()
                     << s.stationShift << " " << s.angleShift << " " << s.pointShift);
        synthetic::Options o;
        o.pixelNoise = 0.5;
        o.stationShift = s.stationShift;
        o.angleShift = s.angleShift;
        o.pointShift = s.pointShift;
        synthetic::Scene sc = synthetic::Make(o);
        {
            BundleData plain = sc.data;
            BundleEngine e(plain);
            for (BundlePoint& p : plain.points)
                for (BundleQuantity& q : p.value) q.apriori = q.value;
            const double before = e.TotalError();
            bool raised = true;
            try {
                e.BuildReducedSystem();
                e.SolveAndUpdate();
                raised = !(e.TotalError() <= before);
            } catch (const MathException&) {
            }
            EXPECT_TRUE(raised) << "the start is too easy to show the damping";
        }
        BundleData d = sc.data;
        d.iterations = 60;
        d.tolerance = 1e-6;
        BundleEngine e(d);
        std::vector<double> errors;
        e.callback = [&](int, double) {
            errors.push_back(e.LastError());
            return 1;
        };
        const int converged = e.Iterate();
        double last = e.StartError();
        for (double err : errors) {
            EXPECT_LE(err, last + 1e-9);
            last = err;
        }
        if (s.converges) {
            EXPECT_EQ(1, converged);
            EXPECT_LT(e.LastError(), 1.0);
        } else {
            EXPECT_LT(e.LastError(), e.StartError() / 10);
        }
    }
}

// A point is placed where its marks fit, with the stations held: from a
// candidate behind the cameras, one far off and one near, it reaches the
// truth, and a mark moved by 100 pixels does not pull it away.
TEST(BundleEngine, IntersectPointTakesTheCandidateItsMarksFit) {
    synthetic::Options o;
    o.points = 20;
    synthetic::Scene sc = synthetic::Make(o);
    BundleData& d = sc.data;
    // one mark of the first point moved by 100 pixels
    BundleMark* moved = nullptr;
    for (BundleMark& m : d.marks)
        if (m.point == 0) moved = &m;
    ASSERT_TRUE(moved);
    moved->a += 100.0 / 3600;  // the scene's photographs are 3600 pixels wide
    BundleEngine e(d);
    for (std::size_t p = 0; p < d.points.size(); ++p) {
        SCOPED_TRACE(p);
        std::array<double, 3> truth, near, far, mirrored;
        for (int j = 0; j < 3; ++j) {
            truth[j] = sc.truth.points[p].value[j].value;
            near[j] = truth[j] + 0.005;
            far[j] = truth[j] + 3.0;
        }
        // through the ring's centre, far below the stations
        mirrored = {-truth[0], -truth[1], -40.0};
        for (int j = 0; j < 3; ++j) d.points[p].value[j].value = far[j];
        ASSERT_TRUE(e.IntersectPoint(int(p), {mirrored, far, near}, 20.0));
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(d.points[p].value[j].value, truth[j], 1e-6);
    }
    // nothing within the limit: the point stays as it was
    const std::array<double, 3> off = {50.0, 50.0, 50.0};
    for (int j = 0; j < 3; ++j) d.points[1].value[j].value = off[j];
    EXPECT_FALSE(e.IntersectPoint(1, {}, 20.0));
    for (int j = 0; j < 3; ++j) EXPECT_EQ(d.points[1].value[j].value, off[j]);
}
