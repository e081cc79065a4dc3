#include "projectui/new_project.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/camera.h"
#include "projectui/dialog_test_support.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/random_variable.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"
#include "services/change_agent.h"

namespace t = vantrel::testing;

namespace {

constexpr int kDescription = 113, kUnits = 112, kSize = 151, kCamera = 130;
constexpr int kPhotoImport = 107, kOkButton = 109, kCancelButton = 110;

class ProjectInformation : public prjtest::ProjectDialogTest {
  protected:
    void SetUp() override { ProjectDialogTest::SetUp(); }
    void TearDown() override { ProjectDialogTest::TearDown(); }
    Camera* AddCamera(const char* name, double focalMm) {
        auto* c = new Camera();
        c->SetName(name);
        c->SetFocalLength(RandomVariable(focalMm), 1);
        c->SetFormatSize(Point2DRandom(36.0, 24.0), 1);
        project->AddProjectCamera(c);
        return c;
    }
    int Run(t::ScriptedUser::Handler h) {
        user.onDialog("NewProject", std::move(h));
        int result = -1;
        NewProject dialog(main.get(), project.get(), &result);
        EXPECT_EQ(user.pendingHandlers(), 0);
        return result;
    }
};

TEST_F(ProjectInformation, AcceptedFieldsReachTheProject) {
    AddCamera("Wide", 24.0);
    Camera* tele = AddCamera("Tele", 85.0);
    int result = Run([&](t::DialogDriver& d) {
        EXPECT_EQ(d.text(kSize), "1 m");
        d.setText(kDescription, "Bridge pier");
        d.setText(kSize, "10 ft");
        d.selectComboEntry(kCamera, 1);
        d.press(kOkButton);
    });
    EXPECT_EQ(result, NewProject::kOk);
    EXPECT_EQ(project->GetDescription()->str(), "Bridge pier");
    EXPECT_NEAR(project->GetApproximateSize(), 3.048, 1e-7);
    EXPECT_EQ(project->GetDefaultCamera(), tele);
    EXPECT_EQ(project->GetUnits().GetIndex(), Units::kMetres);
}

TEST_F(ProjectInformation, PhotoImportStoresAndCancelOrTheCloseBoxStoreNothing) {
    Camera* wide = AddCamera("Wide", 24.0);
    int result = Run([&](t::DialogDriver& d) {
        d.selectComboEntry(kUnits, Units::kMillimetres);
        d.selectComboEntry(kCamera, 0);
        d.press(kPhotoImport);
    });
    EXPECT_EQ(result, NewProject::kPhotoImport);
    EXPECT_EQ(project->GetUnits().GetIndex(), Units::kMillimetres);
    EXPECT_EQ(project->GetDefaultCamera(), wide);

    for (bool closeBox : {false, true}) {
        result = Run([&](t::DialogDriver& d) {
            d.setText(kDescription, "changed");
            d.setText(kSize, "40");
            d.selectComboEntry(kUnits, Units::kFeet);
            closeBox ? d.closeBox() : d.press(kCancelButton);
        });
        EXPECT_EQ(result, NewProject::kCancelled);
        EXPECT_EQ(project->GetDescription()->str(), "");
        EXPECT_DOUBLE_EQ(project->GetApproximateSize(), 1.0);
        EXPECT_EQ(project->GetUnits().GetIndex(), Units::kMillimetres);
    }
}

TEST_F(ProjectInformation, BadFieldsKeepTheDialogOpenWithTheirMessages) {
    int result = Run([&](t::DialogDriver& d) {
        d.press(kOkButton);  // no camera at all
        EXPECT_EQ(user.boxes().countString(453), 1);
        d.press(kCancelButton);
    });
    EXPECT_EQ(result, NewProject::kCancelled);
    AddCamera("Broken", 0.0);
    AddCamera("Good", 50.0);
    result = Run([&](t::DialogDriver& d) {
        d.selectComboEntry(kCamera, 0);
        d.press(kOkButton);
        EXPECT_EQ(user.boxes().countString(469), 1);
        d.selectComboEntry(kCamera, 1);
        d.setText(kSize, "3 furlongs");
        d.press(kOkButton);
        EXPECT_EQ(user.boxes().countString(415), 1);
        d.setText(kSize, "3..5 m");
        d.press(kOkButton);
        EXPECT_EQ(user.boxes().countString(484), 1);
        // Nothing was stored by the refused attempts.
        EXPECT_EQ(project->GetDefaultCamera(), nullptr);
        d.press(kCancelButton);
    });
    EXPECT_EQ(result, NewProject::kCancelled);
}

TEST_F(ProjectInformation, AUnitChangeConvertsTheShownSize) {
    AddCamera("Good", 50.0);
    Run([&](t::DialogDriver& d) {
        d.setText(kSize, "2");
        d.selectComboEntry(kUnits, Units::kMillimetres);
        EXPECT_EQ(d.text(kSize), "2000 mm");
        d.selectComboEntry(kCamera, 0);
        d.press(kOkButton);
    });
    EXPECT_DOUBLE_EQ(project->GetApproximateSize(), 2.0);
}

TEST_F(ProjectInformation, AMemoryFailureWhileStoringKeepsTheDialogOpen) {
    AddCamera("Good", 50.0);
    int result = Run([&](t::DialogDriver& d) {
        d.setText(kDescription, "half");
        d.selectComboEntry(kCamera, 0);
        NewProject::InjectMemoryFailure(1);
        d.press(kOkButton);
        EXPECT_EQ(user.boxes().countString(442), 1);
        EXPECT_TRUE(d.isVisible(kOkButton));
        EXPECT_EQ(project->GetDescription()->str(), "");
        d.press(kCancelButton);
    });
    EXPECT_EQ(result, NewProject::kCancelled);
    EXPECT_EQ(project->GetDefaultCamera(), nullptr);
}

}  // namespace
