#include "processing/bundle.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "numerics/vector_random.h"
#include "platform/views/v_archiver.h"
#include "processing/bundle_engine.h"
#include "services/progress_monitor.h"
#include "services/progress.h"
#include "services/user_terminated_exception.h"
#include "processing/testdata/project_scene.h"
#include "processing/testdata/synthetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace project_scene;

synthetic::Options Perturbed() {
    synthetic::Options o;
    o.pixelNoise = 0.5;
    o.stationShift = 0.05;
    o.angleShift = 3.0;
    o.pointShift = 0.05;
    return o;
}

struct Counter : VObject {
    int calls = 0;
    int answer = 1;
    double last = -1;
    int OnIteration(int, double e) {
        ++calls;
        last = e;
        return answer;
    }
};

// A pass over the model solves what the engine solves on the same data,
// leaves its input alone and hands back a processed copy.
TEST(Bundle, PassOverTheModelMatchesTheEngine) {
    for (int self : {0, 1}) {
        SCOPED_TRACE(self);
        synthetic::Options o = Perturbed();
        o.selfCalibration = 0;  // one shared camera in the project
        synthetic::Scene sc = synthetic::Make(o);
        std::unique_ptr<Project> in = MakeProject(sc.data);
        const std::string before = ArchiveBytes(in.get());

        BundleData ref = sc.data;
        if (self) {
            // the pass gives every station a copy of the shared camera
            ref.selfCalibration = 1;
            ref.cameras.assign(ref.stations.size(), ref.cameras[0]);
            for (std::size_t k = 0; k < ref.stations.size(); ++k) ref.stations[k].camera = int(k);
        }
        BundleEngine engine(ref);
        ASSERT_EQ(1, engine.Iterate());

        Bundle pass(in.get(),
                    {.selfCalibration = self, .keepApproximations = 1, .tolerance = 1e-10});
        Counter counter;
        pass.SetProgressCallback(&counter, &Counter::OnIteration);
        ASSERT_EQ(1, pass.Run());
        std::unique_ptr<Project> out(static_cast<Project*>(pass.GetResult()));
        ASSERT_TRUE(out);
        EXPECT_EQ(before, ArchiveBytes(in.get()));
        EXPECT_EQ(1, out->IsProcessed());
        EXPECT_EQ(1, out->GetControlFrameFlag());
        EXPECT_EQ(engine.IterationsDone(), counter.calls);
        EXPECT_NEAR(engine.LastError(), pass.GetTotalError(), 1e-9);
        for (std::size_t k = 0; k < ref.stations.size(); ++k) {
            CameraStation* st = PhotoAt(out.get(), int(k))->GetCameraStation();
            Point3DRandom pos = st->GetPosition(), ang = st->GetAngles();
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(ref.stations[k].value[kBundleX + j].value, pos(j + 1).getValue(), 1e-8);
                EXPECT_NEAR(ref.stations[k].value[kBundleOmega + j].value, ang(j + 1).getValue(),
                            1e-9);
            }
            EXPECT_GT(pos(1).variance(), 0.0);
        }
        for (std::size_t p = 0; p < ref.points.size(); ++p) {
            Point3DRandom q;
            PointAt(out.get(), int(p))->GetPosition(q);
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(ref.points[p].value[j].value, q(j + 1).getValue(), 1e-8);
        }
        // the stations share the one camera again: unchanged, bit for bit,
        // after a plain pass; the plain mean of the copies after a
        // self-calibrating one
        Camera* shared = out->GetDefaultCamera();
        RandomVariable f;
        shared->GetFocalLength(f, 1);
        double mean = 0, meanVar = 0;
        for (std::size_t k = 0; k < ref.stations.size(); ++k) {
            EXPECT_EQ(shared, PhotoAt(out.get(), int(k))->GetCameraStation()->GetCamera());
            mean += ref.cameras[ref.stations[k].camera].value[kBundleFocal].value;
            meanVar += ref.cameras[ref.stations[k].camera].value[kBundleFocal].posterior;
        }
        mean /= double(ref.stations.size());
        meanVar /= double(ref.stations.size());
        if (self) {
            EXPECT_NEAR(mean, f.getValue(), 1e-9);
            engine.ComputeVariances();
            meanVar = 0;
            for (std::size_t k = 0; k < ref.stations.size(); ++k)
                meanVar += ref.cameras[k].value[kBundleFocal].posterior;
            EXPECT_NEAR(meanVar / double(ref.stations.size()), f.variance(), 1e-6 * f.variance());
        } else {
            RandomVariable f0;
            in->GetDefaultCamera()->GetFocalLength(f0, 1);
            EXPECT_EQ(f0.getValue(), f.getValue());
            EXPECT_EQ(f0.variance(), f.variance());
        }
    }
}

// The same scene at sizes 0.5, 250 and 1000 (coordinates scaled) solves to
// the same result up to that scale.
TEST(Bundle, ApproximateSizeScalesTheWorkOnly) {
    synthetic::Scene sc = synthetic::Make(Perturbed());
    std::unique_ptr<Project> base = MakeProject(sc.data);
    Bundle refPass(base.get(), {.keepApproximations = 1, .tolerance = 1e-10});
    ASSERT_EQ(1, refPass.Run());
    std::unique_ptr<Project> ref(static_cast<Project*>(refPass.GetResult()));
    for (double size : {0.5, 250.0, 1000.0}) {
        SCOPED_TRACE(size);
        const double c = size / 10.0;
        BundleData d = sc.data;
        d.ScalePositions(c);
        std::unique_ptr<Project> in = MakeProject(d, size);
        Bundle pass(in.get(), {.keepApproximations = 1, .tolerance = 1e-10});
        ASSERT_EQ(1, pass.Run());
        EXPECT_DOUBLE_EQ(size < 1 ? 20.0 : size > 500 ? 0.1 : 1.0, pass.GetWorkingScale());
        std::unique_ptr<Project> out(static_cast<Project*>(pass.GetResult()));
        for (std::size_t p = 0; p < d.points.size(); ++p) {
            Point3DRandom a, b;
            PointAt(ref.get(), int(p))->GetPosition(a);
            PointAt(out.get(), int(p))->GetPosition(b);
            for (int j = 1; j <= 3; ++j) {
                EXPECT_NEAR(a(j).getValue() * c, b(j).getValue(), 1e-9 * 10 * c);
                EXPECT_NEAR(a(j).variance() * c * c, b(j).variance(),
                            1e-6 * a(j).variance() * c * c);
            }
        }
    }
}

// The refusals: too few good points, no good photograph, an approximate size
// that is not a positive finite number. Nothing is made.
TEST(Bundle, RefusesWithoutACopy) {
    synthetic::Options o;
    o.points = 3;
    o.control = 3;
    synthetic::Scene sc = synthetic::Make(o);
    {
        std::unique_ptr<Project> in = MakeProject(sc.data);
        Bundle pass(in.get(), {.keepApproximations = 1});
        EXPECT_EQ(1, pass.Run());  // exactly 3 good points run
        delete pass.GetResult();
    }
    {
        std::unique_ptr<Project> in = MakeProject(sc.data);
        PointAt(in.get(), 2)->SetState(1);
        Bundle pass(in.get(), {.keepApproximations = 1});
        EXPECT_EQ(0, pass.Run());
        EXPECT_EQ(nullptr, pass.GetResult());
    }
    {
        std::unique_ptr<Project> in = MakeProject(sc.data);
        for (int k = 0; k < 8; ++k)
            PhotoAt(in.get(), k)->SetOrientationState(Photograph::kWeaklyOriented);
        Bundle pass(in.get(), {.keepApproximations = 1});
        EXPECT_EQ(0, pass.Run());
        EXPECT_EQ(nullptr, pass.GetResult());
    }
    for (double size : {0.0, -10.0, double(INFINITY), double(NAN)}) {
        std::unique_ptr<Project> in = MakeProject(sc.data, size);
        Bundle pass(in.get(), {.keepApproximations = 1});
        EXPECT_EQ(0, pass.Run()) << size;
        EXPECT_EQ(nullptr, pass.GetResult()) << size;
    }
}

// A callback answering 0 (or a Quit) fails the pass: the copy exists and is
// marked not processed; the input is untouched.
TEST(Bundle, AbortedPassLeavesAnUnprocessedCopy) {
    synthetic::Scene sc = synthetic::Make(Perturbed());
    std::unique_ptr<Project> in = MakeProject(sc.data);
    const std::string before = ArchiveBytes(in.get());
    Bundle pass(in.get(), {.keepApproximations = 1, .tolerance = 1e-10, .passes = 2});
    Counter counter;
    counter.answer = 0;
    pass.SetProgressCallback(&counter, &Counter::OnIteration);
    EXPECT_EQ(0, pass.Run());
    std::unique_ptr<Project> out(static_cast<Project*>(pass.GetResult()));
    ASSERT_TRUE(out);
    EXPECT_EQ(0, out->IsProcessed());
    EXPECT_EQ(0, PhotoAt(out.get(), 0)->GetCameraStation()->IsOriented());
    EXPECT_EQ(1, counter.calls);
    EXPECT_EQ(before, ArchiveBytes(in.get()));
}

// The pass's progress task and its variances by pass number: the last pass
// a caller runs computes the variances, an earlier one does not.
TEST(Bundle, ProgressAndVariancesFollowThePassNumber) {
    struct Case {
        int passes, pass;
        const char* name;
        int steps;
        bool variances;
    } cases[] = {
        {1, 1, "3D Process", 5, true},
        {2, 1, "3D Process - #1", 3, false},
        {2, 2, "3D Process - #2", 5, true},
    };
    synthetic::Scene sc = synthetic::Make(Perturbed());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Project> in = MakeProject(sc.data);
        struct Watcher : VObject {
            std::string name;
            int steps = 0;
            int OnIteration(int, double) {
                Progress* task = ProgressMonitor::Global().TaskAt(0);
                name = task->GetName().gs();
                steps = task->GetNumSteps();
                return 1;
            }
        } watcher;
        Bundle pass(
            in.get(),
            {.keepApproximations = 1, .tolerance = 1e-10, .passes = c.passes, .pass = c.pass});
        pass.SetProgressCallback(&watcher, &Watcher::OnIteration);
        ASSERT_EQ(1, pass.Run());
        std::unique_ptr<Project> out(static_cast<Project*>(pass.GetResult()));
        EXPECT_EQ(c.name, watcher.name);
        EXPECT_EQ(c.steps, watcher.steps);
        EXPECT_EQ(0, ProgressMonitor::Global().TaskCount());
        Point3DRandom before = PhotoAt(in.get(), 3)->GetCameraStation()->GetPosition();
        Point3DRandom after = PhotoAt(out.get(), 3)->GetCameraStation()->GetPosition();
        if (c.variances) {
            EXPECT_LT(after.x().variance(), 1e-3 * before.x().variance());
        } else {
            EXPECT_EQ(before.x().variance(), after.x().variance());
        }
    }
}

// A Quit raised at a progress step fails the pass like an aborting callback.
TEST(Bundle, QuitFailsThePass) {
    synthetic::Scene sc = synthetic::Make(Perturbed());
    std::unique_ptr<Project> in = MakeProject(sc.data);
    struct Quitter : VObject {
        int OnIteration(int i, double) {
            if (i == 2) throw UserTerminatedException();
            return 1;
        }
    } quitter;
    Bundle pass(in.get(), {.keepApproximations = 1, .tolerance = 1e-10});
    pass.SetProgressCallback(&quitter, &Quitter::OnIteration);
    EXPECT_EQ(0, pass.Run());
    std::unique_ptr<Project> out(static_cast<Project*>(pass.GetResult()));
    ASSERT_TRUE(out);
    EXPECT_EQ(0, out->IsProcessed());
    EXPECT_EQ(0, ProgressMonitor::Global().TaskCount());
}

// Under camera calibration the stations get the shared camera object back,
// and it carries the calibration the engine finds; a station with a camera
// of its own is still computed with the default camera.
TEST(Bundle, CameraCalibrationAdjustsTheDefaultCamera) {
    synthetic::Options o = Perturbed();
    o.cameraCalibration = 1;
    synthetic::Scene sc = synthetic::Make(o);
    std::unique_ptr<Project> in = MakeProject(sc.data);
    // another camera on station 5, with a wrong focal length: not used
    Camera* other = MakeCamera(sc.data.cameras[0]);
    other->SetFocalLength(RandomVariable(35.0, 1e-4), 1);
    in->AddProjectCamera(other);
    PhotoAt(in.get(), 5)->GetCameraStation()->SetCamera(other);
    BundleData ref = sc.data;
    BundleEngine engine(ref);
    ASSERT_EQ(1, engine.Iterate());
    Bundle pass(in.get(), {.cameraCalibration = 1, .keepApproximations = 1, .tolerance = 1e-10});
    ASSERT_EQ(1, pass.Run());
    std::unique_ptr<Project> out(static_cast<Project*>(pass.GetResult()));
    Camera* def = out->GetDefaultCamera();
    EXPECT_EQ(def, pass.GetCalibCamera());
    for (int k = 0; k < 8; ++k)
        if (k != 5) {
            EXPECT_EQ(def, PhotoAt(out.get(), k)->GetCameraStation()->GetCamera());
        }
    RandomVariable f;
    def->GetFocalLength(f, 1);
    EXPECT_NEAR(ref.cameras[0].value[kBundleFocal].value, f.getValue(), 1e-8);
    EXPECT_NE(sc.data.cameras[0].value[kBundleFocal].value, f.getValue());
    Point2DRandom pp;
    def->GetPrincipalPoint(pp, 1);
    EXPECT_NEAR(ref.cameras[0].value[kBundlePrincipalX].value, pp.x().getValue(), 1e-9);
}

// Without keepApproximations the first iteration starts the good points
// that are neither control points nor processed from fresh ray
// intersections; with it they start where they stand.
TEST(Bundle, FirstIterationRecomputesApproximations) {
    synthetic::Options o;  // exact marks
    synthetic::Scene sc = synthetic::Make(o);
    BundleData start = sc.data;
    for (std::size_t p = 0; p < start.points.size(); ++p)
        for (BundleQuantity& q : start.points[p].value) q.value += 0.3;
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        std::unique_ptr<Project> in = MakeProject(start);
        for (int k = 0; k < 8; ++k) PhotoAt(in.get(), k)->GetCameraStation()->SetOriented(1);
        Bundle pass(in.get(), {.keepApproximations = keep, .iterations = 1, .tolerance = 1e300});
        ASSERT_EQ(1, pass.Run());
        std::unique_ptr<Project> out(static_cast<Project*>(pass.GetResult()));
        double worst = 0;
        for (std::size_t p = 0; p < start.points.size(); ++p) {
            Point3DRandom q;
            PointAt(out.get(), int(p))->GetPosition(q);
            for (int j = 0; j < 3; ++j)
                worst = std::max(
                    worst, std::fabs(q(j + 1).getValue() - sc.truth.points[p].value[j].value));
        }
        // one iteration from the intersections lands on the truth; from
        // 0.3 m off it does not
        if (keep) {
            EXPECT_GT(worst, 1e-6);
        } else {
            EXPECT_LT(worst, 1e-6);
        }
    }
}

// With exactly two stationed photographs the general object-graph copier
// makes the working copy: still a complete, independent project.
TEST(Bundle, TwoStationedPhotographsAreCopiedToo) {
    synthetic::Options o = Perturbed();
    o.stations = 2;
    synthetic::Scene sc = synthetic::Make(o);
    std::unique_ptr<Project> in = MakeProject(sc.data);
    const std::string before = ArchiveBytes(in.get());
    Bundle pass(in.get(), {.keepApproximations = 1, .tolerance = 1e-10});
    ASSERT_EQ(1, pass.Run());
    std::unique_ptr<Project> out(static_cast<Project*>(pass.GetResult()));
    ASSERT_TRUE(out);
    EXPECT_NE(PhotoAt(in.get(), 0), PhotoAt(out.get(), 0));
    EXPECT_EQ(2, out->GetPhotoCollection()->CountWithStation(1));
    EXPECT_EQ(int(sc.data.points.size()), out->GetObjectPoints()->count());
    EXPECT_EQ(before, ArchiveBytes(in.get()));
}

// A free network is held by its inner constraints: its copy is not framed
// by control points.
TEST(Bundle, FreeNetworkPassIsNotControlFramed) {
    synthetic::Scene sc = synthetic::Make(Perturbed());
    std::unique_ptr<Project> in = MakeProject(sc.data);
    Bundle pass(in.get(), {.freeNetwork = 1, .keepApproximations = 1, .tolerance = 1e-8});
    ASSERT_EQ(1, pass.Run());
    std::unique_ptr<Project> out(static_cast<Project*>(pass.GetResult()));
    EXPECT_EQ(1, out->IsProcessed());
    EXPECT_EQ(0, out->GetControlFrameFlag());
}

// A stationed photograph whose station has no camera takes no part; the
// pass runs on the others.
TEST(Bundle, StationWithoutCameraIsLeftOut) {
    synthetic::Scene sc = synthetic::Make(Perturbed());
    std::unique_ptr<Project> in = MakeProject(sc.data);
    PhotoAt(in.get(), 3)->GetCameraStation()->SetCamera(nullptr);
    Bundle pass(in.get(), {.selfCalibration = 1, .keepApproximations = 1, .tolerance = 1e-8});
    ASSERT_EQ(1, pass.Run());
    std::unique_ptr<Project> out(static_cast<Project*>(pass.GetResult()));
    Point3DRandom a = PhotoAt(in.get(), 3)->GetCameraStation()->GetPosition();
    Point3DRandom b = PhotoAt(out.get(), 3)->GetCameraStation()->GetPosition();
    EXPECT_EQ(a.x().getValue(), b.x().getValue());
}

}  // namespace
