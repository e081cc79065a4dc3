// The whole chain of processing on real data, the BAL Ladybug problem:
// relative orientations, the overall orientation from the marks alone and
// both adjustment passes, against Ceres on the same least-squares problem.
#include "processing/testdata/ladybug.h"

#include "numerics/matrix_double.h"
#include "processing/relative_orientation.h"
#include "processing/testdata/ceres_reference.h"
#include "processing/testdata/two_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Every pair of photographs sharing 200 or more points orients against the
// given stations (a single far or wrong point once refused 46 of them).
TEST(LadybugProcessing, PairsWithManyCommonPointsOrient) {
    std::unique_ptr<Project> p = ladybug::Load(true);
    ASSERT_TRUE(p);
    int pairs = 0, oriented = 0;
    for (int i = 0; i < ladybug::PhotoCount(p.get()); ++i)
        for (int j = i + 1; j < ladybug::PhotoCount(p.get()); ++j) {
            Photograph* a = ladybug::PhotoAt(p.get(), i);
            Photograph* b = ladybug::PhotoAt(p.get(), j);
            if (a->SharedPointCount(b) < 200) continue;
            ++pairs;
            CameraStation* cs = b->GetCameraStation();
            const Point3DRandom position = cs->GetPosition(), angles = cs->GetAngles();
            const MatrixDouble truth = cs->GetRotationMatrix();
            RelativeOrientation ro(a->GetCameraStation(), cs);
            if (ro.Run()) {
                ++oriented;
                const MatrixDouble& found = cs->GetRotationMatrix();
                double worst = 0.0;
                for (int r = 1; r <= 3; ++r)
                    for (int c = 1; c <= 3; ++c)
                        worst = std::max(worst, std::fabs(found(r, c) - truth(r, c)));
                EXPECT_LT(worst, 0.2) << i << " " << j;
            }
            cs->SetPosition(position, 0);
            cs->SetAngles(angles);
        }
    EXPECT_GT(pairs, 100);
    EXPECT_EQ(oriented, pairs);
}

// The least-squares optimum of the relative orientation's RMS miss angle
// from a start, by Ceres on the same misses: the closest pairs at the start,
// chosen again after each solve while the RMS falls (the base a direction).
double CeresPolish(RelativeOrientation& ro, double x[6]) {
    struct Misses {
        const RelativeOrientation* ro;
        std::vector<int> pairs;
        bool operator()(double const* const* p, double* r) const {
            const double y[6] = {p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2]};
            for (std::size_t i = 0; i < pairs.size(); ++i)
                if (!ro->MissAngle(pairs[i], y, &r[i])) r[i] = 0.0;
            return true;
        }
    };
    std::vector<int> pairs;
    RelativeOrientation::Evaluation e = ro.Evaluate(x, &pairs);
    for (int round = 0; round < 10 && e.sign != 0; ++round) {
        double angles[3] = {x[0], x[1], x[2]}, base[3] = {x[3], x[4], x[5]};
        ceres::Problem problem;
        auto* cost = new ceres::DynamicNumericDiffCostFunction<Misses, ceres::CENTRAL>(
            new Misses{&ro, pairs});
        cost->AddParameterBlock(3);
        cost->AddParameterBlock(3);
        cost->SetNumResiduals(int(pairs.size()));
        problem.AddResidualBlock(cost, nullptr, angles, base);
        problem.SetManifold(base, new ceres::SphereManifold<3>());
        ceres::Solver::Options o;
        o.max_num_iterations = 200;
        o.function_tolerance = 1e-14;
        o.parameter_tolerance = 1e-14;
        o.gradient_tolerance = 1e-16;
        ceres::Solver::Summary summary;
        ceres::Solve(o, &problem, &summary);
        double y[6] = {angles[0], angles[1], angles[2], base[0], base[1], base[2]};
        std::vector<int> next;
        const RelativeOrientation::Evaluation f = ro.Evaluate(y, &next);
        if (f.sign == 0 || !(f.rmsAngle < e.rmsAngle)) break;
        std::copy(y, y + 6, x);
        e = f;
        pairs = std::move(next);
    }
    return e.rmsAngle;
}

// The angle between two rotations and between two base directions.
std::pair<double, double> AnglesApart(const double x[6], const double y[6]) {
    double R[3][3], S[3][3];
    BundleEngine::Rotation(x[0], x[1], x[2], R, nullptr);
    BundleEngine::Rotation(y[0], y[1], y[2], S, nullptr);
    double trace = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) trace += R[i][j] * S[i][j];
    const Eigen::Vector3d a(x[3], x[4], x[5]), b(y[3], y[4], y[5]);
    return {std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0)),
            std::acos(std::clamp(a.normalized().dot(b.normalized()), -1.0, 1.0))};
}

// On the twelve pairs of photographs sharing the most points, the relative
// orientation ends at the optimum of the RMS miss angle it ranks by: never
// above the given (true) relative pose's RMS on the same marks, and within
// 1 % of OpenCV's essential-matrix pose refined on the same misses.
TEST(LadybugProcessing, RelativeOrientationsEndAtTheirOptimum) {
    std::unique_ptr<Project> p = ladybug::Load(true);
    ASSERT_TRUE(p);
    std::vector<std::pair<int, std::pair<int, int>>> shared;
    for (int i = 0; i < ladybug::PhotoCount(p.get()); ++i)
        for (int j = i + 1; j < ladybug::PhotoCount(p.get()); ++j)
            shared.push_back(
                {-ladybug::PhotoAt(p.get(), i)->SharedPointCount(ladybug::PhotoAt(p.get(), j)),
                 {i, j}});
    std::sort(shared.begin(), shared.end());
    for (std::size_t k = 0; k < 12; ++k) {
        const auto [i, j] = shared[k].second;
        Photograph* a = ladybug::PhotoAt(p.get(), i);
        Photograph* b = ladybug::PhotoAt(p.get(), j);
        CameraStation* cs = b->GetCameraStation();
        const two_view::Pose first = two_view::StationOf(a->GetCameraStation());
        const two_view::Pose given = two_view::StationOf(cs);
        const Point3DRandom position = cs->GetPosition(), angles = cs->GetAngles();
        RelativeOrientation ro(a->GetCameraStation(), cs);
        ASSERT_EQ(ro.Run(), 1) << i << " " << j;
        double ours[7];
        ro.GetSolution(0, ours);
        double truth[6];
        two_view::TrueParameters(first, given, truth);
        const RelativeOrientation::Evaluation atTruth = ro.Evaluate(truth);

        RandomVariable f1, f2;
        a->GetCamera()->GetFocalLength(f1, 1);
        b->GetCamera()->GetFocalLength(f2, 1);
        double M[3][3], base[3], cv[6];
        // a threshold of a pixel
        two_view::OpenCvRelative(two_view::CommonRays(a, b), f1.Value(), f2.Value(),
                                 bal_project::kPixel / f1.Value(), M, base);
        two_view::Parameters(M, base, cv);
        const double cvRms = CeresPolish(ro, cv);
        const auto [ourTurn, ourBase] = AnglesApart(ours, truth);
        const auto [cvTurn, cvBase] = AnglesApart(cv, truth);
        std::printf(
            "pair %2d-%2d (%4d shared): rms %.4e, given %.4e, OpenCV refined %.4e;"
            " from the given pose %.2e %.2e, OpenCV %.2e %.2e rad\n",
            i, j, -shared[k].first, ours[6], atTruth.rmsAngle, cvRms, ourTurn, ourBase, cvTurn,
            cvBase);
        EXPECT_LE(ours[6], atTruth.rmsAngle * (1 + 1e-9)) << i << " " << j;
        EXPECT_LE(ours[6], 1.01 * cvRms) << i << " " << j;
        cs->SetPosition(position, 0);
        cs->SetAngles(angles);
    }
}

// Ceres's solution of a pass's problem from the given stations.
struct Reference {
    double rms = 0.0;
    std::vector<Eigen::Vector3d> stations;
};

// Ceres's solution of a pass's problem over the project as it stands.
Reference CeresFrom(Project* p, int self) {
    ProjectVariances(self ? 2 : 4, 0, 0).Load(p);
    BundleData d = ladybug::Data(p, self, 1);
    ceres_reference::Problem pr = ceres_reference::Build(d);
    ceres::Solver::Options o = ceres_reference::Options(ceres_reference::Solver::kSparseSchur);
    ceres::Solver::Summary summary;
    ceres::Solve(o, pr.problem.get(), &summary);
    ceres_reference::CopySolution(pr, d);
    return {ladybug::PixelRms(d), ladybug::Stations(d)};
}

Reference CeresFromGivenStations(bool full, int self) {
    std::unique_ptr<Project> p = ladybug::Load(full);
    return CeresFrom(p.get(), self);
}

std::vector<Eigen::Vector3d> StationsOf(Project* p) {
    return ladybug::Stations(ladybug::Data(p, 0, 0));
}

// The largest distance of a station from the stations' mean.
double Spread(const std::vector<Eigen::Vector3d>& stations) {
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (const Eigen::Vector3d& s : stations) mean += s / double(stations.size());
    double worst = 0.0;
    for (const Eigen::Vector3d& s : stations) worst = std::max(worst, (s - mean).norm());
    return worst;
}

// The table of starts, with its figures printed: from the given stations
// both passes reach Ceres's optimum from them (the pixel RMS within 2 %,
// the stations within 1e-3 of the project's size after a similarity), from
// the marks alone (every station cleared) its pixel RMS; with 5 %
// of the marks moved by 20 pixels every photograph is still oriented and
// the passes converge; from perturbed stations a pass converges or fails,
// and the second never ends above the first; and from marks that store
// variances of 0, 0.01 or 100 pixels squared the same optimum as from the
// marks as converted (1): the RMS within 0.5 %, the stations within 1e-4.
TEST(LadybugProcessing, StartsReachTheOptimumOrFail) {
    struct Start {
        const char* name;
        double perturb;   // of the given stations, share of the size
        bool fromMarks;   // the overall orientation of cleared stations
        double outliers;  // share of the marks moved by 20 pixels
        bool exact;       // marks where the given values project them
        bool sameRms;     // the pixel RMS of Ceres's optimum
        bool sameStations;
        double markVariance = -1;  // stored in every mark, when not negative
    } starts[] = {
        {"given stations", 0.0, false, 0.0, false, true, true},
        {"given stations moved by 0.1", 0.1, false, 0.0, false, false, false},
        {"given stations moved by 0.5", 0.5, false, 0.0, false, false, false},
        // the given values are the solution, up to a similarity
        {"orientation from exact marks", 0.0, true, 0.0, true, false, false},
        // Ceres from the given stations ends in a minimum of the same cost
        // above the one the chain finds (0.574 against 0.563 pixels here,
        // 0.653 against 0.596 on the whole problem): the chain is held to
        // Ceres from its own result, and to no more than Ceres from the
        // given stations
        {"orientation from the marks", 0.0, true, 0.0, false, false, false},
        {"orientation from marks with outliers", 0.0, true, 0.05, false, false, false},
        // whatever the marks store, the orientation weighs them as the
        // passes will: the optimum of the marks as converted (variance 1)
        {"from marks storing variance 0", 0.0, true, 0.0, false, false, false, 0.0},
        {"from marks storing variance 0.01", 0.0, true, 0.0, false, false, false, 0.01},
        {"from marks storing variance 100", 0.0, true, 0.0, false, false, false, 100.0},
    };
    // the result of the row "orientation from the marks"
    double fromMarksRms = 0.0;
    std::vector<Eigen::Vector3d> fromMarksStations;
    Reference ref[2];
    bool haveRef[2] = {false, false};
    for (const Start& s : starts) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<Project> p = ladybug::Load(false);
        ASSERT_TRUE(p);
        if (s.outliers > 0) ladybug::MoveMarks(p.get(), s.outliers, 20.0, 5);
        if (s.markVariance >= 0) ladybug::SetMarkVariances(p.get(), s.markVariance);
        std::vector<Eigen::Vector3d> given;
        if (s.exact) {
            ladybug::ExactMarks(p.get());
            given = StationsOf(p.get());
        }
        std::unique_ptr<Project> start;
        if (s.fromMarks) {
            ladybug::ClearStations(p.get());
            int oriented = 0;
            start = ladybug::Orient(p.get(), &oriented);
            std::printf("%s: %d of 49 oriented\n", s.name, oriented);
            EXPECT_EQ(oriented, 49);
            ASSERT_TRUE(start);
            // Of the project's size: far background points once shrank the
            // object to 1e-10 of it, which no similarity fit would notice.
            const double spread = Spread(StationsOf(start.get())) / p->GetApproximateSize();
            std::printf("stations spread over %.3f of the size\n", spread);
            EXPECT_GT(spread, 0.01);
            EXPECT_LT(spread, 10.0);
        } else {
            ladybug::PerturbStations(p.get(), s.perturb, 3);
        }
        Project* in = start ? start.get() : p.get();
        ladybug::Passes r = ladybug::Process(in);
        std::printf("%-40s ok %d passes %d E %.4f %.4f iterations %d %d", s.name, r.ok, r.passes,
                    r.end[0], r.end[1], r.iterations[0], r.iterations[1]);
        if (s.fromMarks) {
            EXPECT_EQ(r.ok, 1);
        }
        if (r.ok) {
            EXPECT_LE(r.end[1], r.end[0]);
            const int self = r.selfCalibration;
            if (s.outliers == 0 && !haveRef[self]) {
                ref[self] = CeresFromGivenStations(false, self);
                haveRef[self] = true;
            }
            const double rms = ladybug::PixelRms(r.result.get());
            const double apart =
                ladybug::AfterSimilarity(StationsOf(r.result.get()), ref[self].stations) /
                p->GetApproximateSize();
            std::printf(" rms %.4f (Ceres %.4f) stations %.2e of the size", rms, ref[self].rms,
                        apart);
            if (s.sameRms) {
                EXPECT_LT(std::fabs(rms - ref[self].rms), 0.02 * ref[self].rms);
            }
            if (s.sameStations) {
                EXPECT_LT(apart, 1e-3);
            }
            if (s.exact) {
                const double fromGiven =
                    ladybug::AfterSimilarity(StationsOf(r.result.get()), given) /
                    p->GetApproximateSize();
                std::printf(" (given stations %.2e)", fromGiven);
                EXPECT_LT(rms, 1e-3);
                EXPECT_LT(fromGiven, 1e-6);
            } else if (s.markVariance >= 0) {
                ASSERT_FALSE(fromMarksStations.empty());
                const double apart =
                    ladybug::AfterSimilarity(StationsOf(r.result.get()), fromMarksStations) /
                    p->GetApproximateSize();
                std::printf(" (as stored 1: %.4f, stations %.2e)", fromMarksRms, apart);
                EXPECT_LT(std::fabs(rms - fromMarksRms), 0.005 * fromMarksRms);
                EXPECT_LT(apart, 1e-4);
            } else if (s.fromMarks && s.outliers == 0) {
                fromMarksRms = rms;
                fromMarksStations = StationsOf(r.result.get());
                const Reference own = CeresFrom(r.result.get(), self);
                const double ownApart =
                    ladybug::AfterSimilarity(StationsOf(r.result.get()), own.stations) /
                    p->GetApproximateSize();
                std::printf(" (Ceres from it %.4f, stations %.2e)", own.rms, ownApart);
                EXPECT_LT(std::fabs(rms - own.rms), 0.02 * own.rms);
                EXPECT_LT(ownApart, 1e-3);
                EXPECT_LT(rms, 1.02 * ref[self].rms);
            }
        }
        std::printf("\n");
    }
}

}  // namespace
