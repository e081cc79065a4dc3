/*
 * Drives the Process command end to end on synthetic scenes, with scripted answers in place of a
 * user. A test builds a project in a fake view, registers the dialog and message box answers it
 * expects, runs the command, then compares the open project with the scene's true geometry or with
 * its own archived bytes from before the run. Byte equality is how the tests show that a failed or
 * cancelled run left nothing behind. Answers have to be registered before the run, and a dialog
 * handler left over afterwards fails the test. The pass planning and the total error limit are
 * checked directly on the control, without a project.
 */
#include "projectui/bundle_control.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/matrix_double.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/archive_bytes.h"
#include "platform/views/gui/v_window.h"
#include "platform/win32/message_box.h"
#include "processing/testdata/project_scene.h"
#include "processing/testdata/settings.h"
#include "processing/testdata/synthetic.h"
#include "projectui/fake_processing_view.h"
#include "projectui/processing_view.h"
#include "services/progress_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace t = vantrel::testing;

namespace {

using project_scene::PhotoAt;
using project_scene::PointAt;

// Control ids the scripts press or read: 103 and 104 in AuditSummary, 11, 12 and 50 in
// ProcessOptions, 101 in PROCFAILURE.
constexpr int kProceed = 103, kSummaryCancel = 104;
constexpr int kStepsProceed = 11, kStepsCancel = 12, kOrientationBox = 50;
constexpr int kFailureClose = 101;

using FakeView = project_test::FakeProcessingView;

// The scene's true geometry. Index i here is compared with PhotoAt(i) and PointAt(i) of the
// project, so both lists must keep the scene's order.
struct Truth {
    std::vector<Point3DDouble> stations;
    std::vector<Point3DDouble> points;
};

// Holds one window and one fake view for a whole test, while the project inside the view may be
// replaced many times, by MakeProject or by a successful run. Flags and counters on the view
// therefore carry over between loop rounds unless a test resets them.
class Processing : public progtest::MonitorTest {
  protected:
    void SetUp() override {
        progtest::MonitorTest::SetUp();
        window = std::make_unique<VWindow>(VFrame(0, 0, 800, 600), nullptr);
        view = std::make_unique<FakeView>(window.get());
    }
    // Reverse order of SetUp: the view was built on the raw window pointer, so it goes before the
    // window does.
    void TearDown() override {
        view.reset();
        window.reset();
        progtest::MonitorTest::TearDown();
    }

    // Six stations round 40 points, marks with half a pixel of noise, no
    // control; stations not oriented.
    void MakeProject(int points = 40, unsigned seed = 3, int stations = 6) {
        synthetic::Options o;
        o.stations = stations;
        o.points = points;
        o.pixelNoise = 0.5;
        o.seed = seed;
        synthetic::Scene sc = synthetic::Make(o);
        view->project = project_scene::MakeProject(sc.data);
        // Emptied first because the loops below append, and several tests call this more than
        // once; a second scene of six stations would otherwise leave twelve entries.
        truth = Truth{};
        for (const BundleStation& s : sc.truth.stations)
            truth.stations.emplace_back(s.value[kBundleX].value, s.value[kBundleY].value,
                                        s.value[kBundleZ].value);
        for (const BundlePoint& p : sc.truth.points)
            truth.points.emplace_back(p.value[0].value, p.value[1].value, p.value[2].value);
    }
    // Asked again at each use: a successful run installs another project, so a pointer kept across
    // Process would no longer be the open one.
    Project* TheProject() const { return view->project.get(); }
    std::string Bytes() const { return archive.write(*TheProject()); }

    // Registers the answers for one run that goes through both dialogs; tests that process twice
    // register again before the second run.
    void Proceed() {
        user.onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(kProceed); });
        user.onDialog("ProcessOptions", [](t::DialogDriver& d) { d.press(kStepsProceed); });
    }
    void ExpectFailureDialog() {
        user.onDialog("PROCFAILURE", [](t::DialogDriver& d) { d.press(kFailureClose); });
    }
    // Runs the command on a fresh control, so options start at their defaults each time. The
    // changed flag is copied out because the control ends with this call. Zero pending handlers
    // proves that each scripted dialog really appeared, and zero suspended that the view's
    // suspensions were balanced, on failing roads too.
    int Process() {
        BundleControl control(view.get());
        const int result = control.Process(TheProject());
        changed = control.ChangedProject();
        EXPECT_EQ(0, user.pendingHandlers());
        EXPECT_EQ(0, view->suspended);
        return result;
    }

    // Mutable so that the const Bytes can write through it.
    mutable testsupport::ArchiveBytes archive;
    std::unique_ptr<VWindow> window;
    std::unique_ptr<FakeView> view;
    t::ScriptedUser user;
    Truth truth;
    int changed = 0;
};

// The solved shape against the truth: the network is free, so distances
// between stations and from stations to points agree up to one scale.
void ExpectShapeOfTruth(Project* p, const Truth& truth, double tolerance) {
    std::vector<Point3DDouble> stations, points;
    for (std::size_t i = 0; i < truth.stations.size(); ++i) {
        Point3DRandom s = PhotoAt(p, static_cast<int>(i))->GetCameraStation()->GetPosition();
        stations.emplace_back(s.x().Value(), s.y().Value(), s.z().Value());
    }
    for (std::size_t i = 0; i < truth.points.size(); ++i) {
        Point3DRandom q;
        PointAt(p, static_cast<int>(i))->GetPosition(q);
        points.emplace_back(q.x().Value(), q.y().Value(), q.z().Value());
    }
    auto distance = [](const Point3DDouble& a, const Point3DDouble& b) {
        return std::sqrt((a.x() - b.x()) * (a.x() - b.x()) + (a.y() - b.y()) * (a.y() - b.y()) +
                         (a.z() - b.z()) * (a.z() - b.z()));
    };
    // Each pair holds the solved distance first and the true one second. Distances do not change
    // with position or rotation, so the two networks need no alignment before they are compared.
    std::vector<std::pair<double, double>> pairs;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        for (std::size_t j = i + 1; j < stations.size(); ++j)
            pairs.emplace_back(distance(stations[i], stations[j]),
                               distance(truth.stations[i], truth.stations[j]));
        for (std::size_t j = 0; j < points.size(); ++j)
            pairs.emplace_back(distance(stations[i], points[j]),
                               distance(truth.stations[i], truth.points[j]));
    }
    double solved = 0.0, expected = 0.0;
    for (const auto& [a, b] : pairs) {
        solved += a;
        expected += b;
    }
    // One common scale from the sums: solved distances 2 and 4 against true 1 and 2 give 6 / 3 =
    // 2, and both residuals become 0.
    const double scale = solved / expected;
    double worst = 0.0;
    // Dividing by the scale brings the solved distance back to the truth's units, so the tolerance
    // is in those units as well. The worst pair decides, not the mean.
    for (const auto& [a, b] : pairs) worst = std::max(worst, std::fabs(a / scale - b));
    EXPECT_LT(worst, tolerance);
}

TEST_F(Processing, TheWholeRoadGivesASolvedProjectThatSavesAndOpensAlike) {
    MakeProject();
    // A modified project brings up the save prompt, box 341. Answering No must go on with
    // processing without saving, hence zero saves but one prompt below.
    view->modified = 1;
    user.boxes().answerString(341, win32::IDNO);
    Proceed();
    EXPECT_EQ(1, Process());
    EXPECT_EQ(0, view->saves);
    EXPECT_EQ(1, user.boxes().countString(341));
    EXPECT_EQ(1, user.boxes().countString(343));
    EXPECT_EQ(1, view->installs);
    EXPECT_EQ(1, changed);
    ASSERT_TRUE(TheProject());
    EXPECT_EQ(1, TheProject()->IsProcessed());
    // Half a pixel of noise at 10 m on a 50 mm lens: a few millimetres.
    ExpectShapeOfTruth(TheProject(), truth, 0.02);

    // Writing, reading and writing again must give identical bytes, which shows that the solved
    // state survives the archive.
    const std::string saved = Bytes();
    std::unique_ptr<VObject> reopened(archive.read(saved));
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(saved == archive.write(*reopened));
}

// Each solved station looks at what it photographed: its target lies on the
// viewing axis its angles give, in front of it, at the median depth of its
// points. A pair is the smallest project that processes.
TEST_F(Processing, SolvedStationsLookAtTheirPoints) {
    for (int stations : {2, 6}) {
        MakeProject(40, 3, stations);
        Proceed();
        ASSERT_EQ(1, Process()) << stations;
        ASSERT_TRUE(TheProject()->IsProcessed()) << stations;
        for (int i = 0; i < stations; ++i) {
            Photograph* photo = PhotoAt(TheProject(), i);
            CameraStation* station = photo->GetCameraStation();
            const MatrixDouble& R = station->GetRotationMatrix();
            // The camera looks along its own negative z axis. The third row of R is that z axis in
            // object coordinates, so its negation is the viewing direction, already of unit
            // length.
            const Point3DDouble axis(-R(3, 1), -R(3, 2), -R(3, 3));
            const Point3DRandom c = station->GetPosition();
            const Point3DDouble from(c.x().Value(), c.y().Value(), c.z().Value());
            // Projection of the offset from the station onto the viewing axis: positive in front
            // of the camera, negative behind it.
            auto depthOf = [&](const Point3DDouble& p) {
                const Point3DDouble d = p - from;
                return d.x() * axis.x() + d.y() * axis.y() + d.z() * axis.z();
            };
            std::vector<double> depths;
            for (VObject* m : *photo->GetMarkedPoints()) {
                Point3DRandom q;
                static_cast<MarkedPoint*>(m)->GetObjectPoint()->GetPosition(q);
                depths.push_back(
                    depthOf(Point3DDouble(q.x().Value(), q.y().Value(), q.z().Value())));
            }
            ASSERT_FALSE(depths.empty());
            // Sorting puts the smallest depth in front, so one check on it covers all points, and
            // puts the median at size / 2: for 40 depths that is index 20, the upper of the two
            // middle ones.
            std::sort(depths.begin(), depths.end());
            const Point3DDouble target = station->GetTarget();
            const double along = depthOf(target);
            EXPECT_GT(depths.front(), 0.0) << stations << " " << i;
            EXPECT_NEAR(along, depths[depths.size() / 2], 1e-9 * along) << stations << " " << i;
            // The straight distance equals the depth along the axis only when the target has no
            // sideways offset, so this check places it on the axis itself.
            EXPECT_NEAR((target - from).norm(), along, 1e-9 * along) << stations << " " << i;
        }
    }
}

TEST_F(Processing, EveryFailingStageLeavesTheProjectAsItWas) {
    // One way for a run to end early. The result is 1 even for some stages that solve nothing,
    // because Process returns 0 only for the audit, a refusal or the orientation; a failed pass or
    // a stopped save prompt still gives 1.
    struct Stage {
        const char* name;
        std::function<void()> arrange;
        int result;
        int message;  // a numbered box that must have been shown, or 0
    };
    const Stage stages[] = {
        {"save prompt cancelled",
         [this] {
             view->modified = 1;
             user.boxes().answerString(341, win32::IDCANCEL);
         },
         1, 341},
        {"failed save",
         [this] {
             // The user agrees to save but the save fails, which must stop the run just as Cancel
             // does.
             view->modified = 1;
             view->saveSucceeds = 0;
             user.boxes().answerString(341, win32::IDYES);
         },
         1, 341},
        {"audit cancelled",
         [this] {
             user.onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(kSummaryCancel); });
         },
         0, 0},
        {"summary closed",
         [this] { user.onDialog("AuditSummary", [](t::DialogDriver& d) { d.closeBox(); }); }, 0, 0},
        {"processing steps cancelled",
         [this] {
             user.onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(kProceed); });
             user.onDialog("ProcessOptions", [](t::DialogDriver& d) { d.press(kStepsCancel); });
         },
         0, 0},
        {"station far out",
         [this] {
             // The station is moved before the snapshot is taken, so the odd position is part of
             // the state to be preserved. Both dialogs are answered, and both must appear, so the
             // refusal with box 491 comes after the Processing Steps.
             PhotoAt(TheProject(), 2)
                 ->GetCameraStation()
                 ->SetPosition(Point3DRandom(RandomVariable(-2000000.0), RandomVariable(0.0),
                                             RandomVariable(0.0)),
                               0);
             Proceed();
         },
         0, 491},
        {"quit in the progress dialog",
         [this] {
             Proceed();
             user.boxes().answerString(457, win32::IDYES);
             // Quits from inside the run: at each pump it looks for a task whose name begins with
             // "3D Process" and quits the monitor, and box 457 confirms it. Waiting for that task
             // lets the earlier stages finish first.
             host.onPump = [this] {
                 for (int i = 0; i < monitor.TaskCount(); ++i)
                     if (std::string(monitor.TaskAt(i)->GetName().gs()).rfind("3D Process", 0) == 0)
                         monitor.OnQuit();
             };
             ExpectFailureDialog();
         },
         1, 0},
        {"total error above 5000 from a bad start",
         [this] {
             // Oriented stations pointing anywhere from far below the object,
             // where even damped steps keep the total error above 5000.
             for (int i = 0; i < 6; ++i) {
                 CameraStation* s = PhotoAt(TheProject(), i)->GetCameraStation();
                 Point3DRandom p = s->GetPosition();
                 // A station at (10, 0, 2) lands at (-0.5, 0, -80): drawn in close to the vertical
                 // axis and thrown far to the other side in height.
                 s->SetPosition(Point3DRandom(p.x() * -0.05, p.y() * -0.05, p.z() * -40.0), 0);
                 s->SetAngles(Point3DRandom(RandomVariable(0.3 * i), RandomVariable(1.0 + i),
                                            RandomVariable(0.5)));
                 // Marked as oriented so that the orientation step is not preselected; otherwise
                 // it could replace this bad start with a good one. The unchecked box below
                 // confirms it.
                 s->SetOriented(1);
             }
             user.onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(kProceed); });
             user.onDialog("ProcessOptions", [](t::DialogDriver& d) {
                 EXPECT_FALSE(d.isChecked(kOrientationBox));
                 d.press(kStepsProceed);
             });
             ExpectFailureDialog();
         },
         1, 0},
        {"second pass fails and the first is not kept",
         [this] {
             // The first pass solves, the second is made to fail, and No to box 9801 declines the
             // first solution, so nothing may be installed.
             BundleControl::InjectPassFailure(2);
             Proceed();
             user.boxes().answerString(9801, win32::IDNO);
             ExpectFailureDialog();
         },
         1, 9801},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        MakeProject();
        // The pump hook of the quitting stage would otherwise quit the next stages too.
        host.onPump = nullptr;
        user.boxes().clear();
        stage.arrange();
        // Taken after arrange, since some stages alter the project themselves; only what Process
        // does is to be measured.
        const std::string before = Bytes();
        EXPECT_EQ(stage.result, Process());
        // The injected failure is static and outlives the control, so it has to be switched off
        // before the next stage.
        BundleControl::InjectPassFailure(0);
        EXPECT_TRUE(before == Bytes());
        EXPECT_EQ(0, view->installs);
        EXPECT_EQ(0, changed);
        EXPECT_EQ(0, user.boxes().countString(343));
        if (stage.message) {
            EXPECT_EQ(1, user.boxes().countString(stage.message));
        }
        // The view is shared by all stages. A modified flag left at 1 would bring up a save prompt
        // that the next stage does not expect.
        view->modified = 0;
        view->saveSucceeds = 1;
        view->installs = 0;
    }
}

// A solved project processed again needs no orientation: the passes then
// start from the open project itself, and a run that fails puts back the
// use states and deviations it set there.
TEST_F(Processing, ReprocessingWithoutOrientationLeavesTheProjectAsItWasWhenItFails) {
    struct Stage {
        const char* name;
        std::function<void()> arrange;
    };
    const Stage stages[] = {
        {"first pass fails", [] { BundleControl::InjectPassFailure(1); }},
        {"second pass fails and the first is not kept",
         [this] {
             BundleControl::InjectPassFailure(2);
             user.boxes().answerString(9801, win32::IDNO);
         }},
        {"quit in the progress dialog",
         [this] {
             user.boxes().answerString(457, win32::IDYES);
             host.onPump = [this] {
                 for (int i = 0; i < monitor.TaskCount(); ++i)
                     if (std::string(monitor.TaskAt(i)->GetName().gs()).rfind("3D Process", 0) == 0)
                         monitor.OnQuit();
             };
         }},
    };
    // After a successful run the stations are oriented, so the orientation box must come up
    // unchecked; this is what makes the passes start from the open project instead of an oriented
    // copy.
    const auto proceedWithoutOrientation = [this] {
        user.onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(kProceed); });
        user.onDialog("ProcessOptions", [](t::DialogDriver& d) {
            EXPECT_FALSE(d.isChecked(kOrientationBox));
            d.press(kStepsProceed);
        });
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        MakeProject();
        Proceed();
        ASSERT_EQ(1, Process());
        ASSERT_EQ(1, view->installs);
        // The first run's installation and its success box are wiped, so that the counts below
        // speak for the second run alone.
        view->installs = 0;
        user.boxes().clear();

        proceedWithoutOrientation();
        stage.arrange();
        ExpectFailureDialog();
        const std::string before = Bytes();
        EXPECT_EQ(1, Process());
        // Cleared right after the run, because the next round begins with a run that has to
        // succeed.
        host.onPump = nullptr;
        BundleControl::InjectPassFailure(0);
        EXPECT_TRUE(before == Bytes());
        EXPECT_EQ(0, view->installs);
        EXPECT_EQ(0, changed);
        EXPECT_EQ(0, user.boxes().countString(343));
    }

    // And when it succeeds, the solution of the second run takes the place.
    proceedWithoutOrientation();
    EXPECT_EQ(1, Process());
    EXPECT_EQ(1, view->installs);
    EXPECT_EQ(1, changed);
    EXPECT_EQ(1, TheProject()->IsProcessed());
    ExpectShapeOfTruth(TheProject(), truth, 0.02);
}

TEST_F(Processing, ASecondPassThatFailsCanKeepTheFirstPassSolution) {
    MakeProject();
    BundleControl::InjectPassFailure(2);
    Proceed();
    // Yes to box 9801 accepts the first pass's solution, and the run then ends like a full
    // success: installed, marked processed, with box 343 shown.
    user.boxes().answerString(9801, win32::IDYES);
    EXPECT_EQ(1, Process());
    BundleControl::InjectPassFailure(0);
    EXPECT_EQ(1, view->installs);
    EXPECT_EQ(1, TheProject()->IsProcessed());
    EXPECT_EQ(1, user.boxes().countString(343));
}

TEST_F(Processing, ASizeThatIsNoPositiveNumberIsRefusedBeforeAnything) {
    // NaN compares false with everything, so a plain test for size <= 0 would let it through, and
    // infinity is positive; both need a check of their own.
    for (double size : {0.0, -3.0, std::nan(""), HUGE_VAL}) {
        MakeProject();
        TheProject()->SetApproximateSize(size);
        // With the project modified, the missing save prompt proves that the size is checked
        // before it.
        view->modified = 1;
        user.boxes().clear();
        EXPECT_EQ(0, Process());
        EXPECT_EQ(1, user.boxes().countString(9800));
        EXPECT_EQ(0, user.boxes().countString(341));
    }
}

TEST(PassPlan, TheAuditCountsDecideThePasses) {
    struct Case {
        int good, weak;
        int promote, passes;
        double tolerance;
    };
    // Weak points are promoted when good ones are 15 or fewer, or when weak ones reach 0.6f of the
    // total. The float constant matters at the edge: 0.6 as a double times 100 gives 60, and 60
    // weak points would then be enough.
    const Case cases[] = {
        {15, 0, 1, 2, 1.0},   // 15 or fewer good: promoted, still two passes
        {14, 0, 1, 1, 0.1},   // fewer than 15: one pass at a tenth
        {40, 60, 0, 2, 1.0},  // 0.6f x 100 = 60.0000024 > 60
        {40, 61, 1, 2, 1.0},  // 0.6f x 101 = 60.6000024 <= 61
        {100, 10, 0, 2, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.good) + " " + std::to_string(c.weak));
        // PlanPasses takes the weak count first, while the table lists the good one first.
        const BundleControl::PassPlan plan = BundleControl::PlanPasses(c.weak, c.good, 1.0);
        EXPECT_EQ(c.promote, plan.promoteWeak);
        EXPECT_EQ(c.passes, plan.passes);
        EXPECT_DOUBLE_EQ(c.tolerance, plan.tolerance);
    }
}

TEST(TotalError, AboveFiveThousandStopsThePass) {
    // Made without a view, so the limit must work where there is nothing to plot on.
    BundleControl control;
    // The limit itself still continues; only a value above it stops.
    EXPECT_EQ(1, control.OnIteration(1, 5000.0));
    EXPECT_EQ(0, control.OnIteration(2, 5000.001));
    // In thousandths this is 3e12, far beyond 2147483647, so the decision must not rest on a value
    // narrowed to int.
    EXPECT_EQ(0, control.OnIteration(3, 3e9));  // more than an int of thousandths
}

}  // namespace
