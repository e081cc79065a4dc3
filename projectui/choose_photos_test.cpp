/*
 * Drives the photo import dialog with scripted clicks and button presses, then checks which files
 * stay listed, which photographs reach the project and when nothing may change. The dialog runs
 * inside its constructor, so a test hands its steps to Run as a handler, and results are read from
 * the project, the message boxes and the change agent afterwards. The fixture builds a temporary
 * picture folder and makes it current before the shared dialog set-up runs. Message box answers
 * are queued before the step that brings the box up, and replaced back ends are put back at the
 * end of the test.
 */
#include "projectui/choose_photos.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "features/feature.h"
#include "features/feature_collection.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "projectui/dialog_test_support.h"
#include "model/dependent_feature_finder.h"
#include "model/fiducial.h"
#include "imaging/image_test_support.h"
#include "imaging/photo_cd_resolutions.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/random_variable.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_file_dialog.h"
#include "platform/views/gui/v_window.h"
#include "platform/views/v_archiver.h"
#include "platform/win32/current_directory.h"
#include "platform/win32/message_box.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "windows/thumb_group.h"

namespace t = vantrel::testing;
namespace fs = std::filesystem;

// A stand-in for the imaging layer's image: files named *.pcd are PhotoCD
// files whose size is the resolution chosen for them.
namespace {

// Counts the questions; the test photographs carry no features.
class Finder : public DependentFeatureFinder {
  public:
    // Null means that nothing depends on the mark. The count lets a test show that a removal was
    // refused before the search for dependent features began.
    Feature* FindDependentFeature(MarkedPoint*, Photograph*) override {
        ++asked;
        return nullptr;
    }
    int asked = 0;
};

// The project starts with a default camera that has one fiducial and with no photographs; the
// folder holds three pictures and a text file.
class PhotoImport : public project_test::ProjectDialogTest {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("chsphoto_test_" + std::to_string(::getpid()));
        fs::create_directories(dir / "photos");
        // Mixed case on purpose: plain byte order gives A.tif, a.bmp, b.JPG, while an order that
        // ignored case would put a.bmp first.
        for (const char* n : {"b.JPG", "A.tif", "a.bmp"})
            imagetest::WriteColourFile((dir / "photos" / n).string(), 40, 30, 90, 120, 200);
        // Must not turn up in the listing. Its contents are the same as those of the c.tif written
        // in the directory test, which is listed, so the name decides and not the bytes.
        std::ofstream(dir / "photos" / "notes.txt") << "image";
        // Read before the change below, as TearDown needs the old directory.
        previousDir = win32::currentDirectory();
        win32::setCurrentDirectory((dir / "photos").string());
        ProjectDialogTest::SetUp();
        camera = new Camera();
        camera->SetName("Digital");
        camera->SetFocalLength(RandomVariable(8.5), 1);
        camera->SetFormatSize(Point2DRandom(5.6, 4.2), 1);
        camera->SetHasFiducials(1);
        // AddProjectPhoto marks the fiducial at index 0 of this camera, so there has to be at
        // least one.
        camera->AddFiducial(new Fiducial("F1", 0.0, 0.0));
        project->SetDefaultCamera(camera);
        agent.Commit();
    }
    void TearDown() override {
        ProjectDialogTest::TearDown();
        // Leaves the folder before it is deleted, so that the process does not stay in a directory
        // that is gone. This also undoes a move made by the dialog itself.
        win32::setCurrentDirectory(previousDir);
        fs::remove_all(dir);
    }
    std::string Path(const char* name) const { return (dir / "photos" / name).string(); }
    // A photograph of the project (its file exists), marked when asked.
    Photograph* AddProjectPhoto(const char* name, bool marked) {
        imagetest::WriteColourFile(Path(name), 40, 30, 90, 120, 200);
        auto* photo = new Photograph(Path(name).c_str());
        project->GetPhotoCollection()->AddPhotograph(photo);
        photo->SetCamera(camera, 0);
        if (marked)
            photo->AddFiducialMark(Point2DDouble(5, 5),
                                   static_cast<Fiducial*>(camera->GetFiducials()->idAt(0)));
        agent.Commit();
        return photo;
    }
    // Archives the whole project and returns the file's bytes, so two calls can be compared to
    // show that nothing stored has changed. The second call overwrites the file of the first,
    // whose contents live on in the returned string.
    std::string SavedBytes() {
        const std::string path = (dir / "saved.zvr").string();
        {
            // The block ends the archiver's life before the file is read back.
            VArchiver archive(path.c_str(), 0);
            EXPECT_TRUE(archive.open(VArchiver::kCreate));
            archive.putObject(project.get());
            archive.close();
        }
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Registers the handler, then constructs the dialog; the constructor returns when the dialog
    // has ended. Gives 0 after an accepted OK and 1 after Cancel or the close box.
    int Run(t::ScriptedUser::Handler h, ChoosePhotos** seen = nullptr) {
        user.onDialog("ChoosePhotos", [&, h](t::DialogDriver& d) {
            if (seen) *seen = static_cast<ChoosePhotos*>(d.dialog());
            h(d);
        });
        ChoosePhotos dialog(main.get(), project.get(), &finder);
        // Without this a test could pass although its steps were never run.
        EXPECT_EQ(user.pendingHandlers(), 0);
        return dialog.WasCancelled();
    }
    static ChoosePhotos* Of(t::DialogDriver& d) { return static_cast<ChoosePhotos*>(d.dialog()); }
    // Selects every photograph of the project, removes them and presses OK.
    static void RemoveAllAndOk(t::DialogDriver& d);
    // Clicks the tiles of a strip side (all of them with Shift).
    static void SelectAll(ChoosePhotos* dialog, bool projectSide) {
        ThumbGroup* strip = nullptr;
        for (VWindow* w : dialog->children())
            if (auto* g = dynamic_cast<ThumbGroup*>(w)) {
                int x, y, wd, ht;
                g->getRel(x, y, wd, ht);
                // The strips are told apart by position: the project's starts right of x = 200,
                // the folder's at or left of it. A new layout has to keep to that or change this
                // number.
                if ((x > 200) == projectSide) strip = g;
            }
        // Ends this helper alone; the calling handler goes on.
        ASSERT_TRUE(strip);
        VOrdCollect* tiles = strip->GetThumbnails();
        if (!tiles || tiles->count() == 0) return;
        for (int i = 0; i < tiles->count(); ++i) {
            auto* tile = static_cast<VWindow*>(tiles->idAt(i));
            // The first tile gets a plain click, the later ones a click with Shift down. Three
            // tiles give click, Shift click, Shift click, and one release after the loop.
            if (i > 0) t::keyDown(tile, 0x10, t::kShift);
            // In the middle: the tile of a file that is no image is 4 x 4.
            int x, y, w, h;
            tile->getRel(x, y, w, h);
            t::click(tile, w / 2, h / 2);
            t::drain();
        }
        // Shift must be up again before the next selection, which would otherwise start as an
        // extended one.
        t::keyUp(static_cast<VWindow*>(tiles->idAt(0)), 0x10);
        t::drain();
    }

    fs::path dir;
    std::string previousDir;
    Camera* camera = nullptr;
    // Lent to the dialog by address, so its count runs on over several dialogs of one test.
    Finder finder;
};

// Fits Run as a handler. Pressing OK need not end the dialog: after a Cancel in a removal question
// it is still open, and the caller has to close it.
void PhotoImport::RemoveAllAndOk(t::DialogDriver& d) {
    SelectAll(Of(d), true);
    d.press(ids::kPhotoImportRemove);
    d.press(ids::kPhotoImportOk);
}

TEST_F(PhotoImport, FilesKeepTheirCaseAndOkGivesEachACameraAndAStation) {
    int cancelled = Run([&](t::DialogDriver& d) {
        ChoosePhotos* dialog = Of(d);
        EXPECT_EQ(dialog->DirectoryPaths(),
                  (std::vector<std::string>{Path("A.tif"), Path("a.bmp"), Path("b.JPG")}));
        // Nothing is selected yet.
        EXPECT_FALSE(d.isEnabled(ids::kPhotoImportAdd));
        SelectAll(dialog, false);
        d.screenshot("photo_import_folder");
        d.press(ids::kPhotoImportAdd);
        EXPECT_TRUE(dialog->DirectoryPaths().empty());
        EXPECT_EQ(dialog->ProjectPaths().size(), 3u);
        // Nothing reaches the project before OK.
        EXPECT_EQ(project->GetPhotoCollection()->GetPhotographs()->count(), 0);
        d.press(ids::kPhotoImportOk);
    });
    EXPECT_EQ(cancelled, 0);
    ChangableCollection* photos = project->GetPhotoCollection()->GetPhotographs();
    ASSERT_EQ(photos->count(), 3);
    std::vector<std::string> names;
    for (VObject* o : *photos) {
        auto* p = static_cast<Photograph*>(o);
        names.push_back(p->GetFileName().str());
        EXPECT_EQ(p->GetCamera(), camera);
        ASSERT_TRUE(p->GetCameraStation());
        // The link must hold in both directions, from photograph to station and back.
        EXPECT_EQ(p->GetCameraStation()->GetPhotograph(), p);
    }
    // Handled from the last new one to the first.
    EXPECT_EQ(names, (std::vector<std::string>{Path("b.JPG"), Path("a.bmp"), Path("A.tif")}));
    EXPECT_TRUE(agent.IsModified());
}

// The dialog lists the current directory; "Change directory..." starts its
// chooser there and makes the chosen image's directory current.
TEST_F(PhotoImport, ChangeDirectoryStartsInTheCurrentOneAndMovesIt) {
    fs::create_directories(dir / "other");
    std::ofstream(dir / "other" / "c.tif") << "image";
    std::vector<VFileDialogRequest> requests;
    auto previous =
        setFileDialogBackend(std::make_unique<ScriptedFileDialog>([&](const VFileDialogRequest& r) {
            // Kept for the check of the starting path after the dialog has ended.
            requests.push_back(r);
            VFileDialogAnswer a;
            a.chosen = true;
            a.path = (dir / "other" / "c.tif").string();
            return a;
        }));
    Run([&](t::DialogDriver& d) {
        EXPECT_EQ(Of(d)->Directory(), (dir / "photos").string());
        d.press(ids::kPhotoImportChangeDirectory);
        // The new folder's file replaces the old listing instead of joining it.
        EXPECT_EQ(Of(d)->DirectoryPaths(),
                  (std::vector<std::string>{(dir / "other" / "c.tif").string()}));
        d.press(ids::kPhotoImportCancel);
    });
    setFileDialogBackend(std::move(previous));
    ASSERT_EQ(requests.size(), 1u);
    // The closing slash makes the request name a folder, with no file chosen beforehand.
    EXPECT_EQ(requests[0].path, (dir / "photos").string() + "/");
    // The dialog was cancelled, yet the move stays: Cancel takes back changes to the project, not
    // the change of directory.
    EXPECT_EQ(win32::currentDirectory(), (dir / "other").string());
}

TEST_F(PhotoImport, CancelLeavesTheProjectByteForByteAsItWas) {
    AddProjectPhoto("c.tif", true);
    AddProjectPhoto("d.tif", false);
    const std::string before = SavedBytes();
    // Adding the photographs may have set the flag; cleared here, it can tell only of what the
    // dialog does.
    agent.ClearModified();
    int cancelled = Run([&](t::DialogDriver& d) {
        SelectAll(Of(d), true);
        d.press(ids::kPhotoImportRemove);
        SelectAll(Of(d), false);
        d.press(ids::kPhotoImportAdd);
        d.press(ids::kPhotoImportCancel);
    });
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(SavedBytes(), before);
    EXPECT_FALSE(agent.IsModified());
    // A Cancel among the removal questions leaves it as it was too, and
    // the dialog open.
    user.boxes().answerString(605, win32::IDYES);
    // Of the three photographs c.tif and e.tif carry marks and d.tif does not, so there are two
    // questions: Yes to the first, Cancel to the second.
    user.boxes().answerString(605, win32::IDCANCEL);
    AddProjectPhoto("e.tif", true);
    const std::string withThree = SavedBytes();
    cancelled = Run([&](t::DialogDriver& d) {
        RemoveAllAndOk(d);
        EXPECT_EQ(user.boxes().countString(605), 2);
        // Still three, although the first question was answered with Yes: no removal takes effect
        // until the questions have all been answered.
        EXPECT_EQ(project->GetPhotoCollection()->GetPhotographs()->count(), 3);
        // The handler must end the dialog itself, since OK did not.
        d.closeBox();
    });
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(SavedBytes(), withThree);
}

TEST_F(PhotoImport, MarkedPhotographsGoOnlyWhenTheUserSaysYes) {
    Photograph* kept = AddProjectPhoto("c.tif", true);
    AddProjectPhoto("d.tif", true);
    AddProjectPhoto("e.tif", false);
    // Answers are used up in order: No for c.tif, Yes for d.tif; e.tif has no marks and goes
    // unasked.
    user.boxes().answerString(605, win32::IDNO);
    user.boxes().answerString(605, win32::IDYES);
    int cancelled = Run(RemoveAllAndOk);
    // A No keeps one photograph but does not stop the OK, unlike Cancel.
    EXPECT_EQ(cancelled, 0);
    ASSERT_EQ(user.boxes().countString(605), 2);
    // The space after the number keeps 10 or 12 from matching.
    EXPECT_NE(user.boxes().shown()[0].request.text.find("photograph 1 "), std::string::npos);
    ASSERT_EQ(project->GetPhotoCollection()->GetPhotographs()->count(), 1);
    EXPECT_EQ(project->GetPhotoCollection()->GetPhotographs()->idAt(0), kept);
}

TEST_F(PhotoImport, APhotographWhosePointDefinesTheAxesIsKeptWithEverythingOnIt) {
    Photograph* photo = AddProjectPhoto("c.tif", false);
    auto* point = new ObjectPoint(project->GetObjectPoints(), project->NextPointId(), nullptr);
    project->GetObjectPoints()->add(point);
    auto* mark = new MarkedPoint(Point2DRandom(), nullptr, MarkedPoint::NormalMark);
    photo->AddMarkedPoint(mark);
    mark->SetObjectPoint(point);
    // Stands in for a coordinate system that rests on this point; the matching call with 0 at the
    // end takes it back.
    point->CountTransformUse(1);
    agent.Commit();
    const std::string before = SavedBytes();
    agent.ClearModified();
    // The user would agree, so the photograph can stay only because of its point.
    user.boxes().answerString(605, win32::IDYES);
    int cancelled = Run(RemoveAllAndOk);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(user.boxes().countString(356), 1);
    // The refusal comes before any look for dependent features.
    EXPECT_EQ(finder.asked, 0);
    EXPECT_EQ(project->GetPhotoCollection()->GetPhotographs()->count(), 1);
    EXPECT_EQ(SavedBytes(), before);
    EXPECT_FALSE(agent.IsModified());
    point->CountTransformUse(0);
}

TEST_F(PhotoImport, AFilmCameraWithoutFiducialsIsCopiedForTheSecondPhotograph) {
    auto* film = new Camera();
    film->SetName("Film");
    film->SetFocalLength(RandomVariable(50.0), 1);
    film->SetFormatSize(Point2DRandom(36.0, 24.0), 1);
    film->SetFilmWithoutFiducials(1);
    project->SetDefaultCamera(film);
    agent.Commit();
    Run([&](t::DialogDriver& d) {
        SelectAll(Of(d), false);
        d.press(ids::kPhotoImportAdd);
        SelectAll(Of(d), true);
        // Two of the three go back.
        d.press(ids::kPhotoImportOk);
    });
    // Three photographs would share one film camera; the first keeps it, and the other two bring
    // up the box once each.
    EXPECT_EQ(user.boxes().countString(618), 2);
    ChangableCollection* photos = project->GetPhotoCollection()->GetPhotographs();
    ASSERT_EQ(photos->count(), 3);
    auto* first = static_cast<Photograph*>(photos->idAt(0));
    auto* second = static_cast<Photograph*>(photos->idAt(1));
    EXPECT_EQ(first->GetCamera(), film);
    EXPECT_NE(second->GetCamera(), film);
    // The copy carries the photograph's number before the old name.
    EXPECT_EQ(second->GetCamera()->GetName(), "2:Film");
}

// Answers the PhotoCD questions from a list; an empty answer cancels.
class Resolutions : public PhotoCDResolutions {
  public:
    struct Answer {
        bool ok;
        int width, height;
    };
    class Asked : public Question {
      public:
        explicit Asked(Resolutions* owner) : owner(owner) {}
        bool Ask(int& width, int& height) override {
            // Reports a question too many; the next line then cancels it, so the list is not read
            // past its end.
            EXPECT_LT(owner->asked, owner->answers.size());
            if (owner->asked >= owner->answers.size()) return false;
            // The position is held by the owner, so the answers would run on even if a second
            // question object were made.
            const Answer a = owner->answers[owner->asked++];
            width = a.width;
            height = a.height;
            return a.ok;
        }
        Resolutions* owner;
    };
    // The question keeps a bare pointer to this object, which must therefore outlive the dialog.
    std::unique_ptr<Question> NewQuestion(VWindow* parent) override {
        EXPECT_TRUE(parent);
        ++made;
        return std::make_unique<Asked>(this);
    }
    std::vector<Answer> answers;
    size_t asked = 0;
    int made = 0;
};

TEST_F(PhotoImport, PhotoCDPhotographsTakeTheResolutionAskedOfOneKeptQuestion) {
    // Files that say they are PhotoCD files (their mark at byte 2048) and
    // small pictures of 64 x 48 pixels.
    for (const char* n : {"c.pcd", "d.pcd"})
        std::ofstream(dir / "photos" / n) << std::string(2048, '\0') << "PCD_IPI";
    // Rewritten at 64 x 48, so their size differs both from the 40 x 30 of the set-up and from the
    // resolution answered below.
    for (const char* n : {"b.JPG", "A.tif", "a.bmp"})
        imagetest::WriteColourFile(Path(n), 64, 48, 10, 20, 30);
    Resolutions resolutions;
    // The first question is cancelled, the next two answered.
    resolutions.answers = {{false, 0, 0}, {true, 1536, 1024}, {true, 1536, 1024}};
    // Only the address is handed over, so the previous source has to be back before this local
    // object goes.
    PhotoCDResolutions* previous = PhotoCDResolutions::Install(&resolutions);
    int cancelled = Run([&](t::DialogDriver& d) {
        ChoosePhotos* dialog = Of(d);
        SelectAll(dialog, false);
        d.press(ids::kPhotoImportAdd);
        // Only the PhotoCD files asked about: the cancelled one and those
        // after it stay on the left.
        EXPECT_EQ(dialog->DirectoryPaths(),
                  (std::vector<std::string>{Path("c.pcd"), Path("d.pcd")}));
        EXPECT_EQ(dialog->ProjectPaths().size(), 3u);
        // The tiles are taken in order: three ordinary pictures pass, c.pcd is asked about and
        // cancelled, and d.pcd is never reached.
        EXPECT_EQ(resolutions.asked, 1u);
        SelectAll(dialog, false);
        d.press(ids::kPhotoImportAdd);
        EXPECT_TRUE(dialog->DirectoryPaths().empty());
        d.press(ids::kPhotoImportOk);
    });
    PhotoCDResolutions::Install(previous);
    EXPECT_EQ(cancelled, 0);
    // One question object served all three askings, the cancelled one included.
    EXPECT_EQ(resolutions.made, 1);
    EXPECT_EQ(resolutions.asked, 3u);
    ChangableCollection* photos = project->GetPhotoCollection()->GetPhotographs();
    ASSERT_EQ(photos->count(), 5);
    for (VObject* o : *photos) {
        auto* p = static_cast<Photograph*>(o);
        const bool photoCD = p->GetFileName().str().ends_with(".pcd");
        int w = 0, h = 0;
        p->GetImageSize(w, h);
        // A PhotoCD photograph reports the resolution answered for it, 1536 x 1024; the others
        // report the size of their own picture.
        EXPECT_EQ(w, photoCD ? 1536 : 64) << p->GetFileName().str();
        EXPECT_EQ(h, photoCD ? 1024 : 48) << p->GetFileName().str();
    }
}

}  // namespace
