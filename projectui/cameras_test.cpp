/*
 * Drives the modal camera dialogs with scripted answers and checks what reaches the project, the
 * camera files and the settings. Each dialog runs inside its constructor, so a test first queues
 * handlers with user.onDialog and then constructs the dialog; the presses happen during that
 * constructor, and the statements after it look at the result. A handler for a nested dialog has
 * to be queued before the press that opens it. Message boxes are counted by string number, and the
 * file choosers take their answers in order from a ScriptedFileAnswers list.
 */
#include "projectui/cameras.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/camera.h"
#include "projectui/camera_info.h"
#include "projectui/camera_type_dlg.h"
#include "model/camera_file.h"
#include "projectui/dialog_test_support.h"
#include "projectui/fiducials_dlg.h"
#include "model/fiducial.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "model/safe_save.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/random_variable.h"
#include "platform/testing/scripted_file_answers.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/current_directory.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "services/preferences.h"

namespace t = vantrel::testing;
namespace fs = std::filesystem;

namespace {

// Adds an empty settings file and a Preferences store of its own, in a temporary folder, to the
// window, project, agent and scripted user that come from the base fixture.
class CameraDialogs : public project_test::ProjectDialogTest {
  protected:
    void SetUp() override {
        // The process id in the name keeps two test runs on one machine out of each other's
        // folder.
        dir = fs::temp_directory_path() / ("cameras_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ini = (dir / "vtrl3.ini").string();
        std::ofstream(ini) << "";
        store = std::make_unique<Preferences>(ini.c_str());
        // The store is installed before the base SetUp, so settings read from there on come from
        // the empty file. The store it replaces is kept for TearDown.
        previousStore = Preferences::Install(store.get());
        ProjectDialogTest::SetUp();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the base fixture ends while the test's store is still
        // installed, the former store returns before the unique_ptr frees this one, and the folder
        // goes last because it holds the settings file.
        ProjectDialogTest::TearDown();
        Preferences::Install(previousStore);
        fs::remove_all(dir);
    }
    // A camera of type 0 made in the dialog as a person would.
    Camera* NewCamera(const std::string& name) {
        // The outer handler runs when the Cameras dialog opens and queues the inner one before
        // pressing 103 (New), which opens NewCameraInfo. Pressing 106 closes the dialog; without
        // it the constructor below would not return.
        user.onDialog("Cameras", [&](t::DialogDriver& d) {
            user.onDialog("NewCameraInfo", [&](t::DialogDriver& c) {
                c.setText(101, name);
                c.press(ids::kCameraInfoOk);
            });
            d.press(103);
            d.press(106);
        });
        Cameras cameras(main.get(), project.get());
        // The new camera is taken from the end of the list, so this relies on New appending. The
        // project keeps the camera; callers get a plain pointer.
        return static_cast<Camera*>(
            project->GetCameras()->idAt(project->GetCameras()->count() - 1));
    }
    // n photographs of the camera, each marking its first fiducial.
    void MarkOnPhotos(Camera* camera, int n) {
        // Needs a camera that already has a fiducial. Later tests rely on the marks sitting on
        // entry 0 and on entry 1 staying unmarked.
        auto* first = static_cast<Fiducial*>(camera->GetFiducials()->idAt(0));
        for (int i = 0; i < n; ++i) {
            auto* photo = new Photograph(("/photos/p" + std::to_string(i) + ".jpg").c_str());
            project->GetPhotoCollection()->AddPhotograph(photo);
            // The photograph is tied to its camera before the mark is added, since the mark refers
            // to one of that camera's fiducials.
            photo->SetCamera(camera, 0);
            photo->AddFiducialMark(Point2DDouble(10.0 + i, 20.0), first);
        }
        agent.Commit();
    }

    // Holds the settings file and the camera files of a test; TearDown removes it with its
    // contents.
    fs::path dir;
    std::string ini;
    std::unique_ptr<Preferences> store;
    // The store that was installed before this test, not owned here; it only waits to be put back.
    Preferences* previousStore = nullptr;
};

// A chooser's starting folder, without the separator that may end it.
std::string folder(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The size test above keeps a lone "/" whole: "/tmp/a/" becomes "/tmp/a", while "/" stays "/".
    return path;
}

// Reads the focal length through the out parameter and drops its variance, for tests that compare
// the plain number.
double focalOf(const Camera* c) {
    RandomVariable f;
    c->GetFocalLength(f, 1);
    return f.Value();
}

// Follows a new camera from the template shown in the fields to the stored object.
TEST_F(CameraDialogs, ANewCameraOfTypeZeroCarriesTheTemplateAndItsTwoFiducials) {
    user.onDialog("Cameras", [&](t::DialogDriver& d) {
        user.onDialog("NewCameraInfo", [&](t::DialogDriver& c) {
            EXPECT_EQ(c.text(103), "50.0000");
            EXPECT_EQ(c.text(104), "35.0000");
            EXPECT_EQ(c.text(105), "23.0000");
            EXPECT_EQ(c.text(106), "12.5000");
            // The numbers are padded to seven characters, hence the leading blank: "50.0000" fills
            // the width and " 8.3000" needs one more.
            EXPECT_EQ(c.text(107), " 8.3000");
            EXPECT_EQ(c.text(108), "0");
            EXPECT_EQ(c.text(113), "no");
            // A blank name is refused and the dialog stays.
            c.setText(101, "   ");
            c.press(ids::kCameraInfoOk);
            // The box is counted while the dialog is still open, and the second OK with a real
            // name then closes it.
            EXPECT_EQ(user.boxes().countString(557), 1);
            c.setText(101, "Body 1");
            c.press(ids::kCameraInfoOk);
        });
        d.press(103);
        // Item 4 lists the photographs that use the camera, and a camera just made has none.
        EXPECT_EQ(d.text(4), "");
        d.press(106);
    });
    Cameras cameras(main.get(), project.get());
    ASSERT_EQ(project->GetCameras()->count(), 1);
    auto* camera = static_cast<Camera*>(project->GetCameras()->idAt(0));
    EXPECT_EQ(camera->GetName(), "Body 1");
    EXPECT_EQ(camera->GetCameraType(), 0);
    EXPECT_DOUBLE_EQ(focalOf(camera), 50.0);
    ASSERT_TRUE(camera->GetFiducials());
    ASSERT_EQ(camera->GetFiducials()->count(), 2);
    auto* upper = static_cast<Fiducial*>(camera->GetFiducials()->idAt(0));
    auto* lower = static_cast<Fiducial*>(camera->GetFiducials()->idAt(1));
    EXPECT_EQ(upper->GetName(), "Upper");
    EXPECT_DOUBLE_EQ(upper->Position().x(), 0.0);
    EXPECT_DOUBLE_EQ(upper->Position().y(), 0.0);
    EXPECT_EQ(lower->GetName(), "Lower");
    // Lower lies at 16.6, twice the 8.3 shown in item 107, while Upper sits at the origin.
    EXPECT_DOUBLE_EQ(lower->Position().y(), 16.6);
}

// Sends a marked camera through a file and back, to show that the values travel and the links to
// photographs do not.
TEST_F(CameraDialogs, ACameraSavedAndLoadedAgainHasItsValuesWithoutMarksOrPhotographs) {
    Camera* camera = NewCamera("Calibrated");
    MarkOnPhotos(camera, 2);
    const std::string path = (dir / "body.cam").string();
    const std::string before = win32::currentDirectory();
    // The choosers are expected to start in the current directory, so it is set to the test folder
    // here and put back at the end.
    ASSERT_TRUE(win32::setCurrentDirectory(dir.string()));
    t::ScriptedFileAnswers files;
    // The first answer serves Save and the second Load, so the file just written is the one read.
    files.answers = {path, path};
    user.onDialog("Cameras", [&](t::DialogDriver& d) {
        d.selectListEntry(20, 0);
        // The two photographs got the numbers 1 and 2, and item 4 joins them with a comma.
        EXPECT_EQ(d.text(4), "1,2");
        d.press(102);  // Save...
        d.press(101);  // Load...
        d.press(106);
    });
    Cameras cameras(main.get(), project.get());
    ASSERT_EQ(project->GetCameras()->count(), 2);
    // A loaded camera is appended, so it sits at index 1 behind the original at index 0.
    auto* loaded = static_cast<Camera*>(project->GetCameras()->idAt(1));
    EXPECT_NE(loaded, camera);
    EXPECT_EQ(loaded->GetName(), "Calibrated");
    EXPECT_DOUBLE_EQ(focalOf(loaded), focalOf(camera));
    Point2DRandom a, b;
    camera->GetFormatSize(a, 1);
    loaded->GetFormatSize(b, 1);
    EXPECT_DOUBLE_EQ(a.x().Value(), b.x().Value());
    EXPECT_DOUBLE_EQ(a.y().Value(), b.y().Value());
    // Either no collection or an empty one will do; the test does not fix which of the two a
    // loaded camera has.
    EXPECT_TRUE(!loaded->GetPhotographs() || loaded->GetPhotographs()->count() == 0);
    ASSERT_EQ(loaded->GetFiducials()->count(), 2);
    for (VObject* o : *loaded->GetFiducials()) {
        auto* f = static_cast<Fiducial*>(o);
        EXPECT_TRUE(!f->GetMarks() || f->GetMarks()->count() == 0);
    }
    // The project's own camera keeps its marks.
    EXPECT_EQ(static_cast<Fiducial*>(camera->GetFiducials()->idAt(0))->GetMarks()->count(), 2);
    // Both choosers started in the current directory, the pattern only a
    // filter.
    ASSERT_EQ(files.requests.size(), 2u);
    for (const VFileDialogRequest& r : files.requests) EXPECT_EQ(folder(r.path), dir.string());
    win32::setCurrentDirectory(before);
}

// Saves into a subfolder, then checks where the Load chooser starts and what its description
// callback answers.
TEST_F(CameraDialogs, TheLoadChooserStartsWhereACameraFileWentAndNamesEachFilesCamera) {
    NewCamera("Tripod body");
    const fs::path sub = dir / "calibrations";
    fs::create_directories(sub);
    const std::string saved = (sub / "tripod.cam").string();
    const std::string before = win32::currentDirectory();
    ASSERT_TRUE(win32::setCurrentDirectory(dir.string()));
    t::ScriptedFileAnswers files;
    // The second chooser is cancelled, so Load brings in nothing and the project still has one
    // camera at the end.
    files.answers = {saved, ""};
    user.onDialog("Cameras", [&](t::DialogDriver& d) {
        d.selectListEntry(20, 0);
        d.press(102);  // Save...
        d.press(101);  // Load..., cancelled
        d.press(106);
    });
    Cameras cameras(main.get(), project.get());
    ASSERT_EQ(files.requests.size(), 2u);
    const VFileDialogRequest& load = files.requests[1];
    // The current directory is still the parent folder, so this start folder can only come from
    // where the Save went.
    EXPECT_EQ(folder(load.path), sub.string());
    EXPECT_EQ(load.filter, "*.cam|*.cam");
    ASSERT_TRUE(load.describe);
    // The second argument is the description shown so far; the answer replaces it.
    EXPECT_EQ(load.describe(saved, ""), "Tripod body");
    // A file that holds no camera shows nothing, not the name shown before.
    EXPECT_EQ(load.describe(ini, "Tripod body"), "");
    EXPECT_EQ(load.describe((sub / "none.cam").string(), "Tripod body"), "");
    EXPECT_EQ(project->GetCameras()->count(), 1);
    win32::setCurrentDirectory(before);
}

// First breaks a save at four stages and reads the old file back, then offers Load three files
// that it has to refuse.
TEST_F(CameraDialogs, CameraFilesAreNeverLostAndStrayPhotographsNeverLoad) {
    Camera* camera = NewCamera("First");
    const std::string path = (dir / "keep.cam").string();
    ASSERT_EQ(CameraFile::Save(camera, path.c_str()), CameraFile::kOk);
    const auto before = fs::file_size(path);
    // The longer name makes the new contents larger than the old, so a file that had been replaced
    // would show in the size check below.
    camera->SetName("Second, a longer name");
    // A save that fails at any stage keeps the previous file whole.
    for (SafeSave::Stage stage :
         {SafeSave::kWrite, SafeSave::kSync, SafeSave::kReadBack, SafeSave::kRename}) {
        SafeSave::InjectFailure(stage);
        EXPECT_NE(CameraFile::Save(camera, path.c_str()), CameraFile::kOk) << stage;
        EXPECT_EQ(fs::file_size(path), before);
    }
    // Injection is switched off before the file is read back, so that the load and what follows
    // run normally.
    SafeSave::InjectFailure(SafeSave::kNone);
    CameraFile::Result result;
    std::unique_ptr<Camera> back(CameraFile::Load(path.c_str(), result));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), "First");

    // A camera file that carries photographs (written by another program).
    MarkOnPhotos(camera, 1);
    const std::string carrying = (dir / "carrying.cam").string();
    {
        // The camera is written straight to an archive and not through CameraFile::Save, whose
        // files come back without photographs.
        VArchiver archive(carrying.c_str(), 0);
        ASSERT_TRUE(archive.open(VArchiver::kCreate));
        archive.putObject(camera);
        archive.close();
    }
    // Counted after the set-up, so the photograph made by MarkOnPhotos is included. The same count
    // after the loads shows that reading the refused file left no Photograph behind.
    const int photosBefore = static_cast<int>(Photograph::Registry().count());
    t::ScriptedFileAnswers files;
    files.answers = {carrying, (dir / "missing.cam").string(), (dir / "vtrl3.ini").string()};
    user.onDialog("Cameras", [&](t::DialogDriver& d) {
        d.press(101);
        d.press(101);
        d.press(101);
        d.press(106);
    });
    Cameras cameras(main.get(), project.get());
    EXPECT_EQ(project->GetCameras()->count(), 1);
    EXPECT_EQ(static_cast<int>(Photograph::Registry().count()), photosBefore);
    // The three files are refused with three different messages, one box each.
    EXPECT_EQ(user.boxes().countString(9601), 1);
    EXPECT_EQ(user.boxes().countString(9600), 1);
    EXPECT_EQ(user.boxes().countString(404), 1);
}

// Deletes one marked and one unmarked fiducial through two nested dialogs and checks which
// survives.
TEST_F(CameraDialogs, AFiducialMarkedOnPhotographsCannotBeDeleted) {
    Camera* camera = NewCamera("Film");
    // The type has to change first: with the fixed set of a type 0 camera the add and delete
    // buttons of the fiducials dialog are disabled.
    camera->SetCameraType(2);  // user-defined fiducials
    MarkOnPhotos(camera, 3);
    // Modify... of the project camera, then its fiducials' Modify...
    user.onDialog("Cameras", [&](t::DialogDriver& d) {
        user.onDialog("NewCameraInfo", [&](t::DialogDriver& c) {
            user.onDialog("FiducialsDlg", [&](t::DialogDriver& f) {
                // Going to entry 1 and back makes entry 0 the current one by a real change of
                // selection before 105 (delete) is pressed.
                f.selectListEntry(50, 1);
                f.selectListEntry(50, 0);
                f.press(105);
                EXPECT_EQ(user.boxes().countString(600), 1);
                EXPECT_NE(user.boxes().last()->request.text.find("marked on 3 photographs"),
                          std::string::npos);
                // The unmarked one goes; its edits never land on another.
                f.selectListEntry(50, 1);
                // The edit is left pending when its entry is deleted. Were it written to the entry
                // that takes over the selection, Upper would end with x = 5 and not the 0 expected
                // below.
                f.setText(52, "5");
                f.press(105);
                f.press(101);
            });
            // Both dialogs have to be closed with OK: 101 in the fiducials dialog and then OK
            // here, or the deletion would not reach the project.
            c.press(15);
            c.press(ids::kCameraInfoOk);
        });
        d.selectListEntry(20, 0);
        d.press(105);
        d.press(106);
    });
    Cameras cameras(main.get(), project.get());
    // The camera is fetched again because Modify may put a new object in the list; the pointer
    // from NewCamera is not used after the dialog.
    auto* now = static_cast<Camera*>(project->GetCameras()->idAt(0));
    ASSERT_EQ(now->GetFiducials()->count(), 1);
    auto* kept = static_cast<Fiducial*>(now->GetFiducials()->idAt(0));
    EXPECT_EQ(kept->GetName(), "Upper");
    EXPECT_DOUBLE_EQ(kept->Position().x(), 0.0);
    // The three marks have to follow the surviving fiducial through the change.
    EXPECT_EQ(kept->GetMarks()->count(), 3);
}

// Opens the fiducials dialog three times on one camera. The three handlers are used up in the
// order they are queued here: cancel, accept, then look at the result.
TEST_F(CameraDialogs, FiducialEditsAndPixelAspectApplyOnlyOnOk) {
    Camera* camera = NewCamera("Edge");
    user.onDialog("FiducialsDlg", [&](t::DialogDriver& f) {
        f.selectListEntry(50, 1);
        f.setText(52, "2in");
        f.setText(54, "1.02");
        f.check(55, false);
        f.press(102);  // Cancel
    });
    user.onDialog("FiducialsDlg", [&](t::DialogDriver& f) {
        f.selectListEntry(50, 1);
        f.setText(52, "x");
        f.selectListEntry(50, 0);
        // A text that is no number is refused and the selection stays on entry 1, so the "2in"
        // typed next still belongs to Lower.
        EXPECT_EQ(user.boxes().countString(484), 1);
        f.setText(52, "2in");
        // One click on another entry keeps the edits and shows that entry.
        f.selectListEntry(50, 0);
        EXPECT_EQ(f.text(51), "Upper");
        EXPECT_EQ(f.text(52), "0.000000");
        f.selectListEntry(50, 1);
        // Lengths may be typed with a unit and are kept in millimetres: 2 in times 25.4 is 50.8.
        EXPECT_EQ(f.text(52), "50.800000");
        f.setText(54, "1.02");
        f.check(55, false);
        f.press(101);
    });
    user.onDialog("FiducialsDlg", [&](t::DialogDriver& f) {
        EXPECT_EQ(f.text(54), "1.0200");
        EXPECT_FALSE(f.isChecked(55));
        // A fixed set of fiducials cannot grow or shrink.
        EXPECT_FALSE(f.isEnabled(104));
        EXPECT_FALSE(f.isEnabled(105));
        f.press(102);
    });
    { FiducialsDlg cancelled(main.get(), camera); }
    // Checked between the two dialogs, while the cancelled "2in" is the only edit that could have
    // leaked through.
    EXPECT_DOUBLE_EQ(static_cast<Fiducial*>(camera->GetFiducials()->idAt(1))->Position().x(), 0.0);
    { FiducialsDlg accepted(main.get(), camera); }
    EXPECT_NEAR(static_cast<Fiducial*>(camera->GetFiducials()->idAt(1))->Position().x(), 50.8,
                1e-6);
    RandomVariable aspect;
    camera->GetPixelAspect(aspect);
    EXPECT_DOUBLE_EQ(aspect.Value(), 1.02);
    // The aspect typed as 1.02 with item 55 cleared is stored with variance 0.1 and marked as
    // fixed.
    EXPECT_DOUBLE_EQ(aspect.variance(), 0.1);
    EXPECT_TRUE(aspect.fixed());
    { FiducialsDlg again(main.get(), camera); }
}

// Offers one usable template and one with a type that is refused, then makes a camera from the
// good one.
TEST_F(CameraDialogs, UserTemplatesOfTheSettingsFillTheFieldsAndBadTypesAreIgnored) {
    // Three entries are announced but Camera2 is absent. The gap keeps its place in the list, so
    // Camera3 is still at index 2.
    store->PutInt("NumCameras", 3, "Cameras");
    store->PutString("Camera1", "My Digital,6.4,4.8,3.2,2.4,7.0,0,0,0,0,4", "Cameras");
    // The last number is the camera type: 4 in Camera1 is accepted and 9 here is refused.
    store->PutString("Camera3", "Broken,6.4,4.8,3.2,2.4,7.0,0,0,0,0,9", "Cameras");
    Camera* made = nullptr;
    int cancelled = 0;
    user.onDialog("NewCameraInfo", [&](t::DialogDriver& c) {
        user.onDialog("CameraTypeDlg", [&](t::DialogDriver& ch) {
            t::DialogDriver& chooser = ch;
            (void)chooser;
            ch.selectListEntry(101, 2);
            ch.press(11);
        });
        c.press(14);
        // The refusal leaves NewCameraInfo open, so the chooser can be opened again with 14 for
        // the good entry.
        EXPECT_EQ(user.boxes().countString(9602), 1);
        user.onDialog("CameraTypeDlg", [&](t::DialogDriver& ch) {
            ch.selectListEntry(101, 0);
            ch.press(11);
        });
        c.press(14);
        // The fields show the template's own text, "7.0", and not the padded "7.0000" form of
        // built-in values.
        EXPECT_EQ(c.text(103), "7.0");
        EXPECT_EQ(c.text(104), "6.4");
        EXPECT_EQ(c.text(113), "no");
        // A focal length of 2 in is 50.8 mm.
        c.setText(103, "2in");
        c.setText(101, "Mine");
        c.press(ids::kCameraInfoOk);
    });
    // The slot starts as null, which asks for a new camera; on OK the dialog puts the new object
    // there.
    CameraInfo info(main.get(), &made, 1, &cancelled);
    ASSERT_TRUE(made);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(made->GetCameraType(), 4);
    EXPECT_NEAR(focalOf(made), 50.8, 1e-6);
    Point2DRandom size;
    made->GetFormatSize(size, 1);
    EXPECT_DOUBLE_EQ(size.x().Value(), 6.4);
    // This camera was never given to a project, so the test frees it.
    made->Free();
}

// A damaged count in the settings lists a bounded number of entries, at
// once, and the templates that are there still apply.
TEST_F(CameraDialogs, AHugeTemplateCountInTheSettingsStillListsAndAppliesTheTemplates) {
    // Two billion entries would stall the dialog or exhaust memory if the count were taken at its
    // word; the list is cut at kMostUserTemplates.
    store->PutInt("NumCameras", 2000000000, "Cameras");
    store->PutString("Camera1", "My Digital,6.4,4.8,3.2,2.4,7.0,0,0,0,0,4", "Cameras");
    const std::vector<std::string> texts = CameraTypeDlg::UserTemplates();
    ASSERT_EQ(texts.size(), std::size_t(CameraTypeDlg::kMostUserTemplates));
    // Places without a setting come back as empty texts, so entry 0 still means Camera1.
    EXPECT_EQ(texts[1], "");
    Camera* made = nullptr;
    int cancelled = 0;
    user.onDialog("NewCameraInfo", [&](t::DialogDriver& c) {
        user.onDialog("CameraTypeDlg", [&](t::DialogDriver& ch) {
            ch.selectListEntry(101, 0);
            ch.press(11);
        });
        c.press(14);
        EXPECT_EQ(c.text(103), "7.0");
        c.setText(101, "Mine");
        c.press(ids::kCameraInfoOk);
    });
    CameraInfo info(main.get(), &made, 1, &cancelled);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetCameraType(), 4);
    made->Free();
}

// Opens an existing camera whose type is out of range, switches types back and forth and cancels.
TEST_F(CameraDialogs, TypesKeepWhatWasTypedAndABadCameraTypeIsShownAsDigital) {
    Camera odd;
    odd.SetName("Odd");
    odd.SetCameraType(12);
    Camera* slot = &odd;
    int cancelled = 0;
    user.onDialog("NewCameraInfo", [&](t::DialogDriver& c) {
        // The warning is already there when the handler starts, so it is shown while the dialog is
        // being set up.
        EXPECT_EQ(user.boxes().countString(9603), 1);
        c.selectComboEntry(102, 4);
        c.setText(103, "9.5");
        c.selectComboEntry(102, 5);
        EXPECT_EQ(c.text(103), " 7.5000");
        c.selectComboEntry(102, 4);
        // Values are kept per type: the 9.5 typed for type 4 is hidden while type 5 shows its 7.5
        // and returns with type 4, now in the padded form.
        EXPECT_EQ(c.text(103), " 9.5000");
        // A zero focal length is refused.
        c.setText(103, "0");
        c.press(ids::kCameraInfoOk);
        EXPECT_EQ(user.boxes().countString(469), 1);
        // The refused OK has left the dialog open, so it still needs this Cancel to end.
        c.press(ids::kCameraInfoCancel);
    });
    CameraInfo info(main.get(), &slot, 1, &cancelled);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(odd.GetCameraType(), 12);
}

// Opens the fiducials dialog twice from a half-filled camera dialog, closed once with OK and once
// with Cancel.
TEST_F(CameraDialogs, TypedValuesSurviveTheFiducialsDialog) {
    // A new camera: type 0, a film camera with two fiducials.
    Camera* slot = nullptr;
    int cancelled = 0;
    for (int closer : {101, 102}) {  // OK, then Cancel
        // The closer is captured by value because the handler runs long after this loop variable
        // is gone.
        user.onDialog("FiducialsDlg", [closer](t::DialogDriver& f) { f.press(closer); });
    }
    user.onDialog("NewCameraInfo", [&](t::DialogDriver& c) {
        c.setText(103, "61.5");
        c.setText(106, "1.25");
        c.setText(107, "-0.5");
        for (int round = 0; round < 2; ++round) {
            c.press(15);
            // The text has to be exactly as typed; "61.5000" would mean that the fields had been
            // refilled from the camera.
            EXPECT_EQ(c.text(103), "61.5");
            EXPECT_EQ(c.text(106), "1.25");
            EXPECT_EQ(c.text(107), "-0.5");
        }
        c.press(ids::kCameraInfoCancel);
    });
    CameraInfo info(main.get(), &slot, 1, &cancelled);
    // Shows that both fiducials dialogs really opened; otherwise the checks above would pass
    // without testing anything.
    EXPECT_EQ(user.pendingHandlers(), 0);
    EXPECT_EQ(slot, nullptr);
}

// Tries to remove a camera with photographs and one without, the latter answered first with No and
// then with Yes.
TEST_F(CameraDialogs, RemoveAsksAndRefusesCamerasInUse) {
    Camera* used = NewCamera("Used");
    Camera* spare = NewCamera("Spare");
    MarkOnPhotos(used, 2);
    // 7 and 6 are the Windows codes IDNO and IDYES. They are used in turn, one in each run of the
    // dialog.
    user.boxes().answerString(555, 7);  // No, then Yes
    user.boxes().answerString(555, 6);
    user.onDialog("Cameras", [&](t::DialogDriver& d) {
        d.selectListEntry(20, 0);
        d.press(104);
        // A camera in use is refused outright with the numbers of its photographs. It is not asked
        // about, so the count of question 555 is still 1 after the spare camera's turn.
        EXPECT_EQ(user.boxes().countString(644), 1);
        EXPECT_NE(user.boxes().last()->request.text.find("#1,2."), std::string::npos);
        d.selectListEntry(20, 1);
        d.press(104);
        EXPECT_EQ(user.boxes().countString(555), 1);
        EXPECT_NE(user.boxes().last()->request.text.find("\"Spare\""), std::string::npos);
        d.press(106);
    });
    { Cameras cameras(main.get(), project.get()); }
    EXPECT_EQ(project->GetCameras()->count(), 2);
    user.onDialog("Cameras", [&](t::DialogDriver& d) {
        d.selectListEntry(20, 1);
        d.press(104);
        d.press(106);
    });
    { Cameras cameras(main.get(), project.get()); }
    EXPECT_EQ(project->GetCameras()->count(), 1);
    EXPECT_EQ(project->GetCameras()->indexOfSame(spare), -1);
}

// Changes the focal length of a camera that a photograph uses and checks that the photograph
// follows.
TEST_F(CameraDialogs, ModifyOfACameraInUseKeepsTheTypeAndReplacesTheCamera) {
    Camera* camera = NewCamera("Body");
    MarkOnPhotos(camera, 1);
    // The photograph is picked up before the dialog and outlives it, so it can show which camera
    // it points to afterwards.
    auto* photo =
        static_cast<Photograph*>(project->GetPhotoCollection()->GetPhotographs()->idAt(0));
    user.onDialog("Cameras", [&](t::DialogDriver& d) {
        user.onDialog("NewCameraInfo", [&](t::DialogDriver& c) {
            // With photographs attached, both ways to change the type are closed: the type list
            // (102) and the template chooser (14).
            EXPECT_FALSE(c.isEnabled(102));
            EXPECT_FALSE(c.isEnabled(14));
            c.setText(103, "35");
            c.press(ids::kCameraInfoOk);
        });
        d.selectListEntry(20, 0);
        d.press(105);
        d.press(106);
    });
    Cameras cameras(main.get(), project.get());
    ASSERT_EQ(project->GetCameras()->count(), 1);
    auto* now = static_cast<Camera*>(project->GetCameras()->idAt(0));
    // The list still has one camera and the photograph points to it, so the change left no
    // reference to an earlier object.
    EXPECT_EQ(photo->GetCamera(), now);
    EXPECT_DOUBLE_EQ(focalOf(now), 35.0);
    EXPECT_EQ(now->GetName(), "Body");
}

}  // namespace
