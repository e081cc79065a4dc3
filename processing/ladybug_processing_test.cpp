// The whole chain of processing on real data, the BAL Ladybug problem:
// relative orientations, the overall orientation from the marks alone and
// both adjustment passes, against Ceres on the same least-squares problem.
#include "processing/testdata/ladybug.h"

#include "numerics/matrix_double.h"
#include "processing/relative_orientation.h"
#include "processing/testdata/ceres_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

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
// and the second never ends above the first.
TEST(LadybugProcessing, StartsReachTheOptimumOrFail) {
    struct Start {
        const char* name;
        double perturb;   // of the given stations, share of the size
        bool fromMarks;   // the overall orientation of cleared stations
        double outliers;  // share of the marks moved by 20 pixels
        bool exact;       // marks where the given values project them
        bool sameRms;     // the pixel RMS of Ceres's optimum
        bool sameStations;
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
    };
    Reference ref[2];
    bool haveRef[2] = {false, false};
    for (const Start& s : starts) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<Project> p = ladybug::Load(false);
        ASSERT_TRUE(p);
        if (s.outliers > 0) ladybug::MoveMarks(p.get(), s.outliers, 20.0, 5);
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
            } else if (s.fromMarks && s.outliers == 0) {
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
