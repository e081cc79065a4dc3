/*
 * Drives the project information dialog through scripted handlers and then checks the outcome and
 * the project. Because the dialog runs inside its constructor, a handler is queued first and acts
 * while the constructor is still running. Cameras are added before Run, since the box is filled on
 * construction. Several tests call Run repeatedly on one project, so what an earlier run stored is
 * the starting point of the next.
 */
#include "projectui/new_project.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/camera.h"
#include "projectui/dialog_test_support.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/random_variable.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"

namespace t = vantrel::testing;

namespace {

class ProjectInformation : public project_test::ProjectDialogTest {
  protected:
    void SetUp() override { ProjectDialogTest::SetUp(); }
    void TearDown() override { ProjectDialogTest::TearDown(); }
    // Box positions in these tests follow the order of the calls. A focal length of 0 makes a
    // camera that Validate refuses.
    Camera* AddCamera(const char* name, double focalMm) {
        auto* c = new Camera();
        c->SetName(name);
        c->SetFocalLength(RandomVariable(focalMm), 1);
        c->SetFormatSize(Point2DRandom(36.0, 24.0), 1);
        project->AddProjectCamera(c);
        return c;
    }
    // The handler must end the dialog itself, by a button or the close box, or the constructor
    // would not return.
    int Run(t::ScriptedUser::Handler h) {
        user.onDialog("NewProject", std::move(h));
        // No outcome has the value -1, so a result that was never written would show.
        int result = -1;
        NewProject dialog(main.get(), project.get(), &result);
        // Nothing may be left in the queue: the dialog has opened and used up its handler.
        EXPECT_EQ(user.pendingHandlers(), 0);
        return result;
    }
};

TEST_F(ProjectInformation, AcceptedFieldsReachTheProject) {
    AddCamera("Wide", 24.0);
    Camera* tele = AddCamera("Tele", 85.0);
    int result = Run([&](t::DialogDriver& d) {
        EXPECT_EQ(d.text(ids::kNewProjectSize), "1 m");
        d.setText(ids::kNewProjectDescription, "Bridge pier");
        // The text names its own unit: 10 * 0.3048 = 3.048 m. The project's unit must still be
        // metres at the end, because the unit box was not touched.
        d.setText(ids::kNewProjectSize, "10 ft");
        d.selectComboEntry(ids::kNewProjectCamera, 1);
        d.press(ids::kNewProjectOk);
    });
    EXPECT_EQ(result, NewProject::kOk);
    EXPECT_EQ(project->GetDescription()->str(), "Bridge pier");
    EXPECT_NEAR(project->GetApproximateSize(), 3.048, 1e-7);
    EXPECT_EQ(project->GetDefaultCamera(), tele);
    EXPECT_EQ(project->GetUnits().GetIndex(), Units::kMetres);
}

TEST_F(ProjectInformation, PhotoImportStoresAndCancelOrTheCloseBoxStoreNothing) {
    Camera* wide = AddCamera("Wide", 24.0);
    // Neither the description nor the size is edited here, so both must keep their first values
    // through the later runs.
    int result = Run([&](t::DialogDriver& d) {
        d.selectComboEntry(ids::kNewProjectUnits, Units::kMillimetres);
        d.selectComboEntry(ids::kNewProjectCamera, 0);
        d.press(ids::kNewProjectPhotoImport);
    });
    EXPECT_EQ(result, NewProject::kPhotoImport);
    EXPECT_EQ(project->GetUnits().GetIndex(), Units::kMillimetres);
    EXPECT_EQ(project->GetDefaultCamera(), wide);

    // Both ways out are tried with every kind of edit except the camera. The expected unit is
    // millimetres because the import run above stored it.
    for (bool closeBox : {false, true}) {
        result = Run([&](t::DialogDriver& d) {
            d.setText(ids::kNewProjectDescription, "changed");
            d.setText(ids::kNewProjectSize, "40");
            d.selectComboEntry(ids::kNewProjectUnits, Units::kFeet);
            closeBox ? d.closeBox() : d.press(ids::kNewProjectCancel);
        });
        EXPECT_EQ(result, NewProject::kCancelled);
        EXPECT_EQ(project->GetDescription()->str(), "");
        EXPECT_DOUBLE_EQ(project->GetApproximateSize(), 1.0);
        EXPECT_EQ(project->GetUnits().GetIndex(), Units::kMillimetres);
    }
}

TEST_F(ProjectInformation, BadFieldsKeepTheDialogOpenWithTheirMessages) {
    int result = Run([&](t::DialogDriver& d) {
        // The project has neither a chosen nor a default camera, so the first check already
        // refuses.
        d.press(ids::kNewProjectOk);  // no camera at all
        EXPECT_EQ(user.boxes().countString(453), 1);
        d.press(ids::kNewProjectCancel);
    });
    EXPECT_EQ(result, NewProject::kCancelled);
    AddCamera("Broken", 0.0);
    AddCamera("Good", 50.0);
    result = Run([&](t::DialogDriver& d) {
        // The zero focal length is what fails here; the format of 36 by 24 is usable.
        d.selectComboEntry(ids::kNewProjectCamera, 0);
        d.press(ids::kNewProjectOk);
        EXPECT_EQ(user.boxes().countString(469), 1);
        // The camera is checked before the size, so a good one has to be selected before the size
        // messages can appear.
        d.selectComboEntry(ids::kNewProjectCamera, 1);
        // An unknown unit and a malformed number are told apart by their messages, 415 here and
        // 484 below.
        d.setText(ids::kNewProjectSize, "3 furlongs");
        d.press(ids::kNewProjectOk);
        EXPECT_EQ(user.boxes().countString(415), 1);
        d.setText(ids::kNewProjectSize, "3..5 m");
        d.press(ids::kNewProjectOk);
        EXPECT_EQ(user.boxes().countString(484), 1);
        // Nothing was stored by the refused attempts.
        EXPECT_EQ(project->GetDefaultCamera(), nullptr);
        d.press(ids::kNewProjectCancel);
    });
    EXPECT_EQ(result, NewProject::kCancelled);
}

TEST_F(ProjectInformation, ALongCameraNameShowsWholeInTheDefaultCameraBox) {
    AddCamera("Kodak DCS 460 with 28 mm lens", 28.0);
    Run([&](t::DialogDriver& d) {
        d.selectComboEntry(ids::kNewProjectCamera, 0);
        // With the long name selected, no caption of the dialog may be reported as cut. The
        // picture below is taken only when the environment variable is set.
        EXPECT_EQ(t::cutCaptions(d.dialog()), std::vector<std::string>{});
        if (std::getenv("VANTREL_DIALOG_SHOTS")) d.screenshot("project_information_long_camera");
        d.press(ids::kNewProjectCancel);
    });
}

TEST_F(ProjectInformation, AUnitChangeConvertsTheShownSize) {
    AddCamera("Good", 50.0);
    Run([&](t::DialogDriver& d) {
        // Typed under metres, so this is 2 m. The unit change must convert it to 2000 mm rather
        // than relabel it.
        d.setText(ids::kNewProjectSize, "2");
        d.selectComboEntry(ids::kNewProjectUnits, Units::kMillimetres);
        EXPECT_EQ(d.text(ids::kNewProjectSize), "2000 mm");
        d.selectComboEntry(ids::kNewProjectCamera, 0);
        d.press(ids::kNewProjectOk);
    });
    // The stored size is in metres whatever unit is shown: "2000 mm" is read back as 2.
    EXPECT_DOUBLE_EQ(project->GetApproximateSize(), 2.0);
}

TEST_F(ProjectInformation, AMemoryFailureWhileStoringKeepsTheDialogOpen) {
    AddCamera("Good", 50.0);
    int result = Run([&](t::DialogDriver& d) {
        d.setText(ids::kNewProjectDescription, "half");
        // Needed for the test to work: without a camera, Validate would refuse before it reached
        // the injected failure.
        d.selectComboEntry(ids::kNewProjectCamera, 0);
        // The failure strikes after the fields are read and before the first one is stored, so
        // neither the description nor the camera may have changed.
        NewProject::InjectMemoryFailure(1);
        d.press(ids::kNewProjectOk);
        EXPECT_EQ(user.boxes().countString(442), 1);
        // The button is still visible, so the failed attempt hasn't closed the dialog, and Cancel
        // then decides the outcome.
        EXPECT_TRUE(d.isVisible(ids::kNewProjectOk));
        EXPECT_EQ(project->GetDescription()->str(), "");
        d.press(ids::kNewProjectCancel);
    });
    EXPECT_EQ(result, NewProject::kCancelled);
    EXPECT_EQ(project->GetDefaultCamera(), nullptr);
}

}  // namespace
