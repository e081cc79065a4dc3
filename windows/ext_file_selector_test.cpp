/*
 * Drives the file selectors with a scripted dialog and scripted message boxes, on files in a
 * temporary directory. A test queues the user's choices in files and the replies to questions in
 * user.boxes(), calls a selector, then examines the returned path, the requests the dialog
 * received and the boxes shown. Answers must be queued before the call, because the selector runs
 * its whole loop inside it. The last test covers path shortening and needs none of this.
 */
#include "windows/ext_file_selector.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_file_dialog.h"
#include "platform/testing/scripted_user.h"
#include "platform/win32/current_directory.h"
#include "platform/testsupport/scoped_install.h"
#include "windows/dir_selector.h"
#include "windows/file_select_desc.h"
#include "windows/short_path_string.h"

namespace t = vantrel::testing;
namespace fs = std::filesystem;

namespace {

// The user of the file dialog: answers queued in advance, requests kept.
struct FileDialogUser {
    std::deque<VFileDialogAnswer> answers;
    std::vector<VFileDialogRequest> requests;
    void Choose(const std::string& path, int filterIndex = 1) {
        VFileDialogAnswer a;
        a.chosen = true;
        a.path = path;
        a.filterIndex = filterIndex;
        answers.push_back(a);
    }
    // A default answer has chosen unset, which the selector takes for Cancel.
    void Cancel() { answers.push_back(VFileDialogAnswer()); }
};

class FileSelectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("vantrel-files-" + std::to_string(getpid()));
        fs::create_directories(dir);
        // Saved because ChooseImageFile changes the program's current directory; TearDown puts it
        // back.
        before = win32::currentDirectory();
        backend.emplace(setFileDialogBackend,
                        std::make_unique<ScriptedFileDialog>([this](const VFileDialogRequest& r) {
                            files.requests.push_back(r);
                            // With no answer left the dialog counts as cancelled, so a selector
                            // that opens it more often than expected ends instead of looping.
                            if (files.answers.empty()) return VFileDialogAnswer();
                            VFileDialogAnswer a = files.answers.front();
                            files.answers.pop_front();
                            return a;
                        }));
    }
    void TearDown() override {
        backend.reset();
        win32::setCurrentDirectory(before);
        // The error_code forms do not throw, which matters because only one test creates
        // locked.zvr.
        std::error_code ec;
        fs::permissions(dir / "locked.zvr", fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    // Gives a path inside dir; the file itself is made, with one byte, only when create is true.
    std::string File(const std::string& name, bool create = false) {
        std::string p = (dir / name).string();
        if (create) std::ofstream(p) << "x";
        return p;
    }

    fs::path dir;
    std::string before;
    FileDialogUser files;
    std::optional<testsupport::ScopedInstall<std::unique_ptr<VFileDialogBackend>>> backend;
    t::ScriptedUser user;
};

}  // namespace

// The chosen name second has no extension; entry 1 of the filter made from project.zvr supplies
// zvr.
TEST_F(FileSelectorTest, SaveAddsTheExtensionOfTheProposedName) {
    VString path(File("project.zvr").c_str());
    files.Choose(File("second"));
    ASSERT_EQ(chooseFileName(1, path, "Save Project As", nullptr, "zvr", "Save"), 1);
    EXPECT_EQ(path.str(), File("second.zvr"));
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_EQ(files.requests[0].filter, "*.zvr|*.zvr");
    EXPECT_TRUE(files.requests[0].save);
    EXPECT_EQ(files.requests[0].path, File("project.zvr"));
    EXPECT_EQ(files.requests[0].title, "Save Project As");
}

// The proposed notes has no extension, so the selector gets a null filter and adds nothing,
// although txt is passed as the default.
TEST_F(FileSelectorTest, WithoutExtensionAllFilesAndNothingAdded) {
    VString path(File("notes").c_str());
    files.Choose(File("other"));
    ASSERT_EQ(chooseFileName(1, path, "Save", nullptr, "txt", nullptr), 1);
    EXPECT_EQ(path.str(), File("other"));
    EXPECT_EQ(files.requests[0].filter, "All Files (*.*)|*.*");
}

TEST_F(FileSelectorTest, ReplaceQuestionNoAsksAgainCancelKeepsThePath) {
    File("old.zvr", true);
    VString path(File("project.zvr").c_str());
    // Replies are used in the order queued: No opens the dialog again, Cancel then ends the
    // selection with the path unchanged. Two file answers are needed because the same name is
    // chosen twice.
    user.boxes().answerString(360, win32::IDNO);
    user.boxes().answerString(360, win32::IDCANCEL);
    files.Choose(File("old.zvr"));
    files.Choose(File("old.zvr"));
    EXPECT_EQ(chooseFileName(1, path, "Save", nullptr, "zvr", "Camera File"), 0);
    EXPECT_EQ(path.str(), File("project.zvr"));
    EXPECT_EQ(files.requests.size(), 2u);
    ASSERT_EQ(user.boxes().countString(360), 2);
    const auto& box = user.boxes().shown().front().request;
    EXPECT_EQ(box.caption, "Camera File");
    EXPECT_EQ(box.flags & win32::MB_TYPEMASK, unsigned(win32::MB_YESNOCANCEL));
    EXPECT_EQ(box.flags & win32::MB_DEFMASK, unsigned(win32::MB_DEFBUTTON2));
}

// The question shows that zvr is added before the search for an existing file: old does not exist,
// old.zvr does.
TEST_F(FileSelectorTest, ReplaceQuestionYesReplacesAWritableFile) {
    File("old.zvr", true);
    VString path(File("project.zvr").c_str());
    user.boxes().answerString(360, win32::IDYES);
    files.Choose(File("old"));
    ASSERT_EQ(chooseFileName(1, path, "Save", nullptr, "zvr", nullptr), 1);
    EXPECT_EQ(path.str(), File("old.zvr"));
    EXPECT_EQ(user.boxes().shown().front().request.caption, "");
}

TEST_F(FileSelectorTest, ReadOnlyFileIsRefusedWithMessage403) {
    std::string locked = File("locked.zvr", true);
    // Clears every write bit, which IsWritable tests before it calls access, so the result is the
    // same when the tests run as root.
    chmod(locked.c_str(), 0444);
    VString path(File("project.zvr").c_str());
    user.boxes().answerString(360, win32::IDYES);
    files.Choose(locked);
    // The refusal leads back into the dialog, so a second answer is needed to leave it.
    files.Cancel();
    EXPECT_EQ(chooseFileName(1, path, "Save", nullptr, "zvr", nullptr), 0);
    ASSERT_EQ(user.boxes().countString(403), 1);
    EXPECT_NE(user.boxes().shown().back().request.text.find(locked + " is a Read Only file."),
              std::string::npos);
    EXPECT_EQ(files.requests.size(), 2u) << "the dialog opens again";
}

TEST_F(FileSelectorTest, TooLongNameIsRefusedWithMessage526) {
    // The name part has 256 + 4 = 260 characters, over the limit of 255.
    std::string longName = File(std::string(256, 'n') + ".zvr");
    VString path(File("project.zvr").c_str());
    files.Choose(longName);
    files.Cancel();
    EXPECT_EQ(chooseFileName(1, path, "Save", nullptr, "zvr", nullptr), 0);
    EXPECT_EQ(user.boxes().countString(526), 1);
    ASSERT_EQ(files.requests.size(), 2u);
    EXPECT_EQ(files.requests[1].path, longName) << "shown again with that name";

    // 255 characters are still a name.
    files.Choose(File(std::string(251, 'n') + ".zvr"));
    // 251 + 4 = 255 characters, and the file does not exist, so no question comes.
    EXPECT_EQ(chooseFileName(1, path, "Save", nullptr, "zvr", nullptr), 1);
}

TEST_F(FileSelectorTest, OpenTakesTheNameAsItIsAndAFailingDialogThrows) {
    File("old.zvr", true);
    VString path(File("project.zvr").c_str());
    // Only old.zvr exists, yet old comes back: opening neither adds an extension nor checks that
    // the file is there.
    files.Choose(File("old"));
    ASSERT_EQ(chooseFileName(0, path, "Open", nullptr, "zvr", nullptr), 1);
    EXPECT_EQ(path.str(), File("old"));
    EXPECT_FALSE(files.requests[0].save);
    EXPECT_EQ(user.boxes().shown().size(), 0u);

    VFileDialogAnswer failed;
    failed.failed = true;
    files.answers.push_back(failed);
    EXPECT_THROW(chooseFileName(0, path, "Open", nullptr, "zvr", nullptr), CMemoryException);
}

TEST_F(FileSelectorTest, SelectedFilterEntryGivesTheExtension) {
    EXPECT_EQ(ExtFileSelector::FilterExtension("DXF|*.dxf|Text|*.txt", 2), "txt");
    EXPECT_EQ(ExtFileSelector::FilterExtension("*.zvr|*.zvr", 1), "zvr");
    // A null pointer goes in, so nothing is proposed. The answer selects entry 2, whose txt wins
    // over the default dxf.
    VString* result = nullptr;
    files.Choose(File("model"), 2);
    ExtFileSelector s(1, "Export", &result, "DXF|*.dxf|Text|*.txt", nullptr, "dxf", nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->str(), File("model.txt"));
    delete result;
}

TEST_F(FileSelectorTest, ImageFileRemembersItsDirectory) {
    const fs::path workingDirectory = fs::current_path();
    std::string photo = File("photo1.tif", true);
    VString path;
    files.Choose(photo);
    // The chosen path is a file, so the directory that holds it becomes current, not the path
    // itself.
    ASSERT_EQ(ChooseImageFile(path, "Import Photographs", nullptr, 1), 1);
    EXPECT_EQ(path.str(), photo);
    EXPECT_EQ(files.requests[0].filter.rfind("Image Files|*.tga;*.tif;", 0), 0u);
    EXPECT_EQ(win32::currentDirectory(), dir.string());
    // The folder is the program's own: the process stays where it was.
    EXPECT_EQ(fs::current_path(), workingDirectory);
    EXPECT_NE(workingDirectory, dir);

    VString next;
    files.Cancel();
    EXPECT_EQ(ChooseImageFile(next, "Import Photographs", nullptr, 1), 0);
    // For an empty VString the selector passes an empty path; the directory remembered from the
    // first call is filled in before the backend sees the request.
    EXPECT_EQ(files.requests[1].path, dir.string() + "/");
}

TEST_F(FileSelectorTest, DescriptionSelectorOpensAndForwardsThePreview) {
    struct Client {
        int a = 0, b = 0;
        void Preview(int x, int y) {
            a = x;
            b = y;
        }
    } client;
    files.Choose(File("p.zvr"));
    VString* chosen =
        chooseFileNameWithDescription(&client, &Client::Preview, nullptr, nullptr, "Open", nullptr);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->str(), File("p.zvr"));
    EXPECT_EQ(files.requests[0].filter, "All Files (*.*)|*.*");
    EXPECT_FALSE(files.requests[0].save);
    // The returned string belongs to the caller.
    delete chosen;

    VString* none = nullptr;
    files.Cancel();
    FileSelectDesc desc(&client, &Client::Preview, "Open", &none, "*.zvr|*.zvr", nullptr);
    EXPECT_EQ(none, nullptr);
    // The dialog is over by now; this tests the forwarding directly, with the client and member
    // function given to the constructor.
    desc.Preview(3, 4);
    EXPECT_EQ(client.a, 3);
    EXPECT_EQ(client.b, 4);
}

// What the list of file types of each selector reads: named types from the
// string table, each pattern list once, the image list whole and then one
// entry per format.
TEST_F(FileSelectorTest, TypeListsSayWhatTheFilesAre) {
    // Answers the text of each entry the dialog would list for a request.
    auto labels = [](const VFileDialogRequest& r) {
        std::vector<std::string> out;
        for (const VFileTypeEntry& e : fileTypeEntries(r)) out.push_back(e.label);
        return out;
    };
    VString project(File("project.zvr").c_str()), camera(File("*.cam").c_str()),
        cloud(File("scan.ply").c_str()), notes(File("notes").c_str()), photo;
    // Only the requests matter here, so all five dialogs are cancelled.
    for (int i = 0; i < 5; ++i) files.Cancel();
    chooseFileName(1, project, "Save Project As", nullptr, "zvr", nullptr);
    chooseFileName(1, camera, "Save Camera", nullptr, "CAM", nullptr);
    chooseFileName(0, cloud, "Import", nullptr, nullptr, nullptr);
    chooseFileName(0, notes, "Open", nullptr, nullptr, nullptr);
    ChooseImageFile(photo, "Import Photographs", nullptr, 1);
    ASSERT_EQ(files.requests.size(), 5u);
    EXPECT_EQ(labels(files.requests[0]), std::vector<std::string>{"Project files (*.zvr)"});
    EXPECT_EQ(labels(files.requests[1]), std::vector<std::string>{"Camera files (*.cam)"});
    EXPECT_EQ(labels(files.requests[2]), std::vector<std::string>{"PLY files (*.ply)"});
    EXPECT_EQ(labels(files.requests[3]), std::vector<std::string>{"All Files (*.*)"});
    std::vector<std::string> images = labels(files.requests[4]);
    // Keeps begin() + 1 below valid and leaves at least one format to look at.
    ASSERT_GE(images.size(), 2u);
    EXPECT_EQ(images[0].rfind("Image Files (*.tga *.tif ", 0), 0u) << images[0];
    EXPECT_EQ(images[0].back(), ')');
    const std::vector<std::string> formats(images.begin() + 1, images.end());
    for (const char* f :
         {"Targa images (*.tga)", "TIFF images (*.tif *.tiff)", "JPEG images (*.jpg *.jpeg)",
          "PICT images (*.pct)", "Photo CD images (*.pcd)"})
        EXPECT_NE(std::find(formats.begin(), formats.end(), f), formats.end()) << f;
    // The image filter is a single description-pattern pair, so the entries split from it all
    // refer to entry 1.
    for (const VFileTypeEntry& e : fileTypeEntries(files.requests[4])) EXPECT_EQ(e.filterEntry, 1);
}

// The result must be shorter than the maximum. /.../logodcs/image3.tga has 23 characters: it fits
// a maximum of 27 but not one of 23, where only /.../image3.tga remains. A name too long by itself
// is cut, to 11 characters for a maximum of 12.
TEST(ShortPath, KeepsTheNameAndTheLastDirectoriesThatFit) {
    struct Case {
        const char* path;
        int maximum;
        const char* expected;
    } cases[] = {
        {"/data/images/logodcs/image3.tga", 27, "/.../logodcs/image3.tga"},
        {"/data/images/logodcs/image3.tga", 23, "/.../image3.tga"},
        {"/Data/Image3.TGA", 45, "/Data/Image3.TGA"},
        {"/d/averyveryverylongphotographname.tif", 12, "averyveryve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        VString out;
        ShortPathString(c.path).Shorten(out, c.maximum);
        EXPECT_EQ(out.str(), c.expected) << c.path << " " << c.maximum;
    }
}
