/*
 * Drives the photo properties dialog on a small project and checks what reaches the photographs
 * after OK, Cancel or refused input. The fixture builds one camera and two photographs with
 * stations; each test passes Run a handler that plays the user while the dialog is up. Edits wait
 * in the dialog until OK, so some tests look at the model inside the handler as well as after it.
 */
#include "projectui/photo_prop_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "projectui/dialog_test_support.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/random_variable.h"
#include "platform/testing/scripted_user.h"
#include "platform/win32/message_box.h"
#include "platform/views/gui/v_window.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"

namespace t = vantrel::testing;

namespace {

class PhotoProperties : public project_test::ProjectDialogTest {
  protected:
    void SetUp() override {
        ProjectDialogTest::SetUp();
        camera = new Camera();
        camera->SetName("Digital");
        camera->SetFocalLength(RandomVariable(8.5), 1);
        camera->SetFormatSize(Point2DRandom(5.6, 4.2), 1);
        project->AddProjectCamera(camera);
        for (const char* path : {"/p/a.jpg", "/p/b.jpg"}) {
            auto* photo = new Photograph(path);
            project->GetPhotoCollection()->AddPhotograph(photo);
            photo->SetCamera(camera, 0);
            // The links are set in both directions, and the station stays unoriented, which the
            // first test relies on.
            CameraStation* s = project->GetCameraLayout()->NewStation(camera);
            photo->SetCameraStation(s, 1);
            s->SetPhotograph(photo);
            photos.push_back(photo);
        }
        agent.Commit();
    }
    void TearDown() override { ProjectDialogTest::TearDown(); }
    // The handler is registered first because the dialog runs entirely inside its constructor. No
    // pending handlers afterwards means that this dialog and the nested ones a handler announced
    // really opened.
    void Run(Photograph* current, t::ScriptedUser::Handler h) {
        user.onDialog("PhotoProperties", std::move(h));
        PhotoPropDlg dialog(nullptr, project.get(), current, main.get());
        EXPECT_EQ(user.pendingHandlers(), 0);
    }
    Camera* camera = nullptr;
    // In the order added: photos[0] is photograph 1 at table entry 2, photos[1] is photograph 2 at
    // entry 3.
    std::vector<Photograph*> photos;
};

TEST_F(PhotoProperties, ShowingAPhotographOfAnUnorientedStationChangesNothing) {
    photos[1]->SetUse(Photograph::kUseWithoutAdjusting);
    agent.Commit();
    Run(photos[1], [&](t::DialogDriver& d) {
        EXPECT_EQ(d.text(2), "2");
        EXPECT_FALSE(d.isEnabled(ids::kPhotoPropertiesNoAdjust));
        EXPECT_TRUE(d.isChecked(63));
        d.press(ids::kPhotoPropertiesCancel);
    });
    EXPECT_EQ(photos[1]->GetUse(), 2);
}

TEST_F(PhotoProperties, ChangesAreCollectedAndAppliedOnOk) {
    Run(photos[0], [&](t::DialogDriver& d) {
        // The heading and the empty line select no record.
        d.selectListEntry(ids::kPhotoPropertiesTable, 0);
        EXPECT_EQ(d.text(2), "");
        // No record is selected here, so this tick must land nowhere; it is repeated once entry 2
        // is selected.
        d.check(ids::kPhotoPropertiesFocal, true);
        d.selectListEntry(ids::kPhotoPropertiesTable, 2);
        d.check(ids::kPhotoPropertiesFocal, true);
        d.check(ids::kPhotoPropertiesAspect, true);
        d.chooseRadio(62);
        EXPECT_EQ(photos[0]->GetInverseFlags(), 0);
        d.press(ids::kPhotoPropertiesOk);
    });
    // The focal and aspect ticks together make 10, and radio 62 stores use 0. The other photograph
    // keeps flags 0 and use 1.
    EXPECT_EQ(photos[0]->GetInverseFlags(), 10);
    EXPECT_EQ(photos[0]->GetUse(), 0);
    EXPECT_EQ(photos[1]->GetInverseFlags(), 0);
    EXPECT_EQ(photos[1]->GetUse(), 1);
}

TEST_F(PhotoProperties, APhotographWithoutACameraMustGetOne) {
    auto* bare = new Photograph("/p/c.jpg");
    project->GetPhotoCollection()->AddPhotograph(bare);
    agent.Commit();
    Run(bare, [&](t::DialogDriver& d) {
        EXPECT_EQ(d.text(2), "3");
        d.check(ids::kPhotoPropertiesFocal, true);
        d.press(ids::kPhotoPropertiesOk);
        // OK is refused and the dialog stays open, so the handler leaves through Cancel, which
        // drops the focal tick.
        EXPECT_EQ(user.boxes().countString(901), 1);
        d.press(ids::kPhotoPropertiesCancel);
    });
    EXPECT_EQ(bare->GetInverseFlags(), 0);
    EXPECT_EQ(bare->GetCamera(), nullptr);
}

TEST_F(PhotoProperties, RecordsFollowTheirCamerasByNameThroughRemoveAndModifyInCameras) {
    auto* spare = new Camera();
    spare->SetName("Spare");
    project->AddProjectCamera(spare);
    project->SetDefaultCamera(camera);
    agent.Commit();
    user.boxes().answerString(555, win32::IDYES);
    Run(photos[0], [&](t::DialogDriver& d) {
        // Puts the spare camera in the record of photos[0]; the photograph itself still has the
        // first camera.
        d.selectComboEntry(107, 1);
        user.onDialog("Cameras", [&](t::DialogDriver& c) {
            // Modify puts a copy in the place of the camera both use.
            user.onDialog("NewCameraInfo", [&](t::DialogDriver& i) {
                i.setText(103, "9");
                i.press(ids::kCameraInfoOk);
            });
            c.selectListEntry(20, 0);
            c.press(105);
            c.selectListEntry(20, 1);
            c.press(104);  // Remove..., the spare camera nothing uses yet
            c.press(106);
        });
        d.press(102);  // Cameras...
        EXPECT_EQ(project->GetCameras()->count(), 1);
        // This record names Spare, which is gone, so the box is empty. Entry 3 names Digital and
        // finds the modified copy.
        EXPECT_EQ(d.text(107), "");
        d.selectListEntry(ids::kPhotoPropertiesTable, 3);
        EXPECT_EQ(d.text(107), "Digital");
        d.selectListEntry(ids::kPhotoPropertiesTable, 2);
        d.press(ids::kPhotoPropertiesOk);
        EXPECT_EQ(user.boxes().countString(901), 1);
        d.press(ids::kPhotoPropertiesCancel);
    });
    // Cancel does not undo what Cameras did: the photograph holds the modified copy, so the
    // collection is asked and not the fixture's old pointer.
    EXPECT_EQ(photos[0]->GetCamera(), project->GetCameras()->idAt(0));
}

TEST_F(PhotoProperties, ALongCameraNameShowsWholeInTheCameraBox) {
    camera->SetName("Kodak DCS 460 with 28 mm lens");
    agent.Commit();
    Run(photos[0], [&](t::DialogDriver& d) {
        EXPECT_EQ(d.text(107), "Kodak DCS 460 with 28 mm lens");
        EXPECT_EQ(t::cutCaptions(d.dialog()), std::vector<std::string>{});
        if (std::getenv("VANTREL_DIALOG_SHOTS")) d.screenshot("photo_properties_long_camera");
        d.press(ids::kPhotoPropertiesCancel);
    });
}

TEST_F(PhotoProperties, AQualityThatIsNoNumberIsRefusedAndNeverStored) {
    photos[0]->SetQuality(3);
    agent.Commit();
    Run(photos[0], [&](t::DialogDriver& d) {
        d.setText(54, "high");
        d.press(ids::kPhotoPropertiesOk);
        // After the refusal the dialog is still open with 3 stored, so the same handler can
        // correct the text and press OK again.
        EXPECT_EQ(user.boxes().countString(ids::kBadNumber), 1);
        EXPECT_EQ(photos[0]->GetQuality(), 3);
        d.setText(54, "5");
        d.screenshot("photo_properties_changed_row");
        d.press(ids::kPhotoPropertiesOk);
    });
    EXPECT_EQ(photos[0]->GetQuality(), 5);
}

}  // namespace
