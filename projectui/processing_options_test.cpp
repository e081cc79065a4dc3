/*
 * Drives the two processing dialogs through scripted handlers and checks their texts, box states
 * and results. The fixture builds a project in memory, and each test adds the photographs it needs
 * before calling Run. Since the dialogs run modally inside their constructors, a handler has to be
 * registered first and does its checks while the constructor is still running. What remains after
 * closing, the cancelled flag and the options in the control, is checked afterwards.
 */
#include "projectui/processing_options.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "numerics/point_2d_random.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_font.h"
#include "platform/views/gui/v_window.h"
#include "projectui/bundle_control.h"
#include "projectui/processing_failure.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace t = vantrel::testing;

namespace {

// These ids repeat the numbers the dialog's constructor gives its controls and must change
// together with them.
constexpr int kProceed = 11, kCancel = 12, kOptions = 14;
constexpr int kOrientation = 50, kOptimization = 51, kSelfCalibration = 52;
constexpr int kUnoriented = 53, kAll = 54;
constexpr int kOrientationLine = 110, kOptimizationLine = 111, kSelfCalibrationLine = 112;
constexpr int kToProcess = 5, kOriented = 6, kRequired = 7;

// Whether the text of a dialog's control shows whole: its words wrapped to
// the control's width take no more lines than the control's height holds.
bool ShowsWhole(t::DialogDriver& d, int id) {
    // Measures with the font named below, so the result holds only as long as the dialog draws its
    // text in that font and size.
    int width = 0, height = 0;
    d.dialog()->itemWindow(id)->getClientSize(width, height);
    const VFont font("MS Sans Serif", 8);
    std::istringstream words(d.text(id));
    std::string line, word;
    int lines = 0;
    while (words >> word) {
        const std::string longer = line.empty() ? word : line + " " + word;
        int w = 0, h = 0;
        font.textExtent(longer, w, h);
        // Adds words while the line still fits. The first word of a line is taken even when it is
        // too wide, as breaking before it would only count an empty line.
        if (w <= width || line.empty()) {
            line = longer;
            continue;
        }
        ++lines;
        line = word;
    }
    // The loop counts a line only when the next one begins, so the last line is added here.
    if (!line.empty()) ++lines;
    int w = 0, h = 0;
    font.textExtent(line, w, h);
    return w <= width && lines * font.height() <= height;
}

// Holds a project with one camera and six control points that all photographs of a test share. The
// options in control outlive the dialog, so a test can set them before Run and read them after it.
class ProcessingSteps : public ::testing::Test {
  protected:
    void SetUp() override {
        main = std::make_unique<VWindow>(VFrame(0, 0, 800, 600), nullptr);
        project = std::make_unique<Project>();
        camera = new Camera;
        project->SetDefaultCamera(camera);
        // Ids start at 1, as i + 1 gives 1 to 6.
        for (int i = 0; i < 6; ++i) {
            auto* point = new ObjectPoint(project->GetObjectPoints(), i + 1, nullptr);
            project->GetObjectPoints()->add(point);
            point->SetControl(1, nullptr);
            points.push_back(point);
        }
    }
    // A photograph that can be processed (camera, station and six control
    // points), oriented or not.
    void AddPhoto(bool oriented) {
        auto* photo = new Photograph;
        photo->SetImageSize(3000, 2000);
        photo->SetCamera(camera, 0);
        project->GetPhotoCollection()->AddPhotograph(photo);
        auto* station = new CameraStation;
        station->SetCamera(camera);
        project->GetCameraLayout()->AddStation(station);
        station->SetPhotograph(photo);
        photo->SetCameraStation(station, 1);
        station->SetOriented(oriented ? 1 : 0);
        // One mark for each of the six points makes the photograph ready. All marks sit at the
        // same place, since these tests count marks and compute nothing from their positions.
        for (ObjectPoint* point : points) {
            auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(10.0), RandomVariable(10.0)),
                                         nullptr, MarkedPoint::NormalMark);
            photo->AddMarkedPoint(mark);
            mark->SetObjectPoint(point);
        }
    }
    // Registers the handler, then constructs the dialog, which returns only when the handler has
    // closed it. No pending handler afterwards proves that the dialog did open. Gives back the
    // cancelled flag, 0 after Proceed.
    int Run(t::ScriptedUser::Handler h) {
        user.onDialog("ProcessOptions", std::move(h));
        ProcessingOptions dialog(main.get(), &control, project.get());
        EXPECT_EQ(0, user.pendingHandlers());
        return dialog.IsCancelled();
    }
    std::unique_ptr<VWindow> main;
    std::unique_ptr<Project> project;
    Camera* camera = nullptr;
    std::vector<ObjectPoint*> points;
    BundleControl control;
    t::ScriptedUser user;
};

TEST_F(ProcessingSteps, ARequiredOrientationCannotBeSwitchedOffAndTheLinesFollowTheBoxes) {
    AddPhoto(true);
    AddPhoto(false);
    AddPhoto(false);
    const ProcessingOptions::PhotoCounts counts = ProcessingOptions::CountPhotos(project.get());
    ASSERT_EQ(3, counts.toProcess);
    ASSERT_EQ(1, counts.oriented);
    // Orientation and optimization on, all photographs and self-calibration off. The last 0
    // differs from what the dialog shows at the start, which the check on the self-calibration box
    // relies on.
    control.SetOptions(1, 0, 1, 0);
    const int cancelled = Run([](t::DialogDriver& d) {
        d.screenshot("processing_steps");
        EXPECT_TRUE(d.isChecked(kOrientation));
        EXPECT_FALSE(d.isEnabled(kOrientation));
        EXPECT_EQ("required", d.text(kRequired));
        EXPECT_EQ("3", d.text(kToProcess));
        EXPECT_EQ("1", d.text(kOriented));
        // 3 to process less 1 oriented leaves 2; choosing all photographs then names the full 3.
        EXPECT_EQ("1. Orientation of 2 unoriented photos", d.text(kOrientationLine));
        d.chooseRadio(kAll);
        EXPECT_EQ("1. Orientation of all 3 photos", d.text(kOrientationLine));
        // Self-calibration follows the global optimization at the start.
        EXPECT_TRUE(d.isChecked(kSelfCalibration));
        d.check(kOptimization, false);
        EXPECT_FALSE(d.isChecked(kSelfCalibration));
        EXPECT_FALSE(d.isEnabled(kSelfCalibration));
        EXPECT_EQ("2. No 3D global optimization", d.text(kOptimizationLine));
        EXPECT_EQ("3. No self-calibration", d.text(kSelfCalibrationLine));
        // Ticking optimization again has to bring self-calibration back without a click of its
        // own.
        d.check(kOptimization, true);
        EXPECT_TRUE(d.isChecked(kSelfCalibration));
        d.press(kOptions);
        d.screenshot("processing_steps_expanded");
        EXPECT_EQ("Options <<", d.text(kOptions));
        d.press(kProceed);
    });
    EXPECT_EQ(0, cancelled);
    // Starting from zeros shows that the ones come from the control. The second differs from the
    // value set above because the handler chose all photographs, the fourth because
    // self-calibration followed optimization.
    int orientation = 0, all = 0, global = 0, self = 0;
    control.GetOptions(orientation, all, global, self);
    EXPECT_EQ(1, orientation);
    EXPECT_EQ(1, all);
    EXPECT_EQ(1, global);
    EXPECT_EQ(1, self);
}

// The longest lines, with a count of three digits, show whole.
TEST_F(ProcessingSteps, TheStepLinesShowWholeForHundredsOfPhotographs) {
    // None is oriented, so both wordings of the orientation line carry the number 120.
    for (int i = 0; i < 120; ++i) AddPhoto(false);
    Run([](t::DialogDriver& d) {
        EXPECT_EQ("1. Orientation of 120 unoriented photos", d.text(kOrientationLine));
        EXPECT_TRUE(ShowsWhole(d, kOrientationLine));
        d.chooseRadio(kAll);
        EXPECT_TRUE(ShowsWhole(d, kOrientationLine));
        // The lines of both later steps are measured twice, ticked here and cleared below, because
        // each state has its own text.
        for (int line : {kOptimizationLine, kSelfCalibrationLine}) EXPECT_TRUE(ShowsWhole(d, line));
        d.check(kOptimization, false);
        for (int line : {kOptimizationLine, kSelfCalibrationLine}) EXPECT_TRUE(ShowsWhole(d, line));
        d.press(kCancel);
    });
}

// One oriented photograph gives 1 to process and 1 oriented, which meets both special cases at
// once: nothing requires orientation, and a single photograph locks optimization and
// self-calibration.
TEST_F(ProcessingSteps, AllOrientedMakesOrientationOptionalAndOnePhotoGivesNoOptimization) {
    AddPhoto(true);
    const int cancelled = Run([](t::DialogDriver& d) {
        EXPECT_EQ("optional", d.text(kRequired));
        EXPECT_FALSE(d.isChecked(kOrientation));
        EXPECT_TRUE(d.isEnabled(kOrientation));
        // The radio buttons are off because the orientation box above them is clear, although that
        // box itself can be ticked.
        EXPECT_FALSE(d.isEnabled(kUnoriented));
        EXPECT_EQ("1. No orientation", d.text(kOrientationLine));
        EXPECT_FALSE(d.isChecked(kOptimization));
        EXPECT_FALSE(d.isEnabled(kOptimization));
        EXPECT_EQ("2. No 3D global optimization", d.text(kOptimizationLine));
        EXPECT_EQ("3. No self-calibration", d.text(kSelfCalibrationLine));
        d.press(kCancel);
    });
    EXPECT_EQ(1, cancelled);
}

// The project has no photographs, so Proceed has to show message 992 and leave the dialog running.
// The handler then ends it by the close box, which must report a cancel.
TEST_F(ProcessingSteps, ProceedWithNothingToProcessStaysOpen) {
    const int cancelled = Run([this](t::DialogDriver& d) {
        d.press(kProceed);
        EXPECT_EQ(1, user.boxes().countString(992));
        EXPECT_TRUE(d.dialog()->isModal());
        d.closeBox();
    });
    EXPECT_EQ(1, cancelled);
}

TEST_F(ProcessingSteps, TheFailureBoxClosesWithCloseOrItsCloseBox) {
    // Each round builds a new box and closes it another way, first by button 101 and then by the
    // close box. Reaching the line after the constructor shows that the box really ended.
    for (bool closeBox : {false, true}) {
        user.onDialog("PROCFAILURE", [closeBox](t::DialogDriver& d) {
            if (!closeBox) d.screenshot("processing_failed");
            closeBox ? d.closeBox() : d.press(101);
        });
        ProcessingFailure failure(main.get());
        EXPECT_EQ(0, user.pendingHandlers());
    }
}

}  // namespace
