/*
 * Drives the texture extraction dialog through scripted input and checks the texts it shows, the
 * message boxes it raises and the files it leaves on disk. A test first queues the file chooser's
 * answers and a dialog handler, then calls Run, whose dialog plays the handler while its
 * constructor is still running. Expectations about files and message counts come after Run, when
 * the dialog is gone. The project borrows the points of the plane photograph, so they are taken
 * out again before that fixture is torn down.
 */
#include "textures/export_texture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/project.h"
#include "platform/testing/scripted_file_answers.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/scoped_file_size_limit.h"
#include "platform/testsupport/temp_folder.h"
#include "services/changable_collection.h"
#include "textures/plane_photo_test_support.h"

namespace t = vantrel::testing;
namespace fs = std::filesystem;

namespace {

// What `identify` says of an image file: format, width and height.
std::string Identify(const std::string& path) {
    // The single quotes keep a path with spaces in one piece. Error output is dropped, so a file
    // that cannot be identified fails the caller's comparison instead of adding text to the
    // result.
    const std::string command = "identify -format '%m %w %h' '" + path + "' 2>/dev/null";
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

std::string Contents(const std::string& path) {
    // Binary mode keeps the bytes as they are, so that the comparison with the old file is exact.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The plane photograph's points in a project, so that the dialog finds them
// by id; the person answers the file chooser from a list.
class ExportTextureTest : public plane_photo::PlanePhoto {
  protected:
    void SetUp() override {
        PlanePhoto::SetUp();
        // The project gets bare pointers while the fixture keeps the ownership; the dialog needs
        // them there to turn typed ids into points.
        for (auto& p : points) project.GetObjectPoints()->add(p.get());
    }
    void TearDown() override {
        // The project must let go of the points before the base fixture cleans up, or it could be
        // left holding dangling pointers.
        project.GetObjectPoints()->removeAll();
        PlanePhoto::TearDown();
    }
    // Returns only when the modal dialog has ended, or at once when it was never shown, so
    // handlers have to be registered before the call.
    void Run() {
        VOrdCollect selected;
        for (VObject* f : features) selected.add(f);
        ExportTexture dialog(nullptr, &selected, &framePoints, &photo, &project);
    }
    // A save goes through a temporary file beside its target; here a name with a leading dot
    // counts as such a leftover.
    bool NoTemporaryFiles() const {
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.path().filename().string()[0] == '.') return false;
        return true;
    }

    t::ScriptedUser user;
    testsupport::TempFolder folder{"export-texture-test"};
    Project project;
    t::ScriptedFileAnswers files;
};

TEST_F(ExportTextureTest, PreviewsThenWritesTheSizeAskedForInTheFormatNamed) {
    const std::string tif = folder.file("ortho.tif"), jpg = folder.file("ortho.jpg");
    // The answers are used in order, one for each extraction that gets as far as the chooser: the
    // first writes the TIFF, the second the JPEG.
    files.answers = {tif, jpg};
    user.onDialog("EXPORTTEXTURE", [&](t::DialogDriver& d) {
        EXPECT_EQ(d.text(53), "1,2,3");  // the first face's corners
        EXPECT_EQ(d.text(51), "2 of 2");
        EXPECT_EQ(d.text(54), "50x25");
        EXPECT_EQ(d.text(14), "low resolution preview");
        EXPECT_EQ(d.text(103), "50");  // the plane is twice as wide as high
        d.screenshot("exporttexture_preview");
        // Either size edit drives the other at the plane's 2:1 ratio: width 300 gives height 150,
        // and height 100 gives width 200.
        d.setText(102, "300");
        EXPECT_EQ(d.text(103), "150");
        d.setText(103, "100");
        EXPECT_EQ(d.text(102), "200");
        d.setText(102, "300");
        d.press(121);
        EXPECT_EQ(d.text(54), "300x150");
        EXPECT_EQ(d.text(14), "full resolution result");
        d.screenshot("exporttexture_result");
        // A quarter turn makes the 2:1 plane 1:2, so width 120 now goes with height 240, as the
        // JPEG's size confirms below.
        d.setText(101, "90");
        d.setText(102, "120");
        d.press(121);  // turned: the ranges swap
        d.press(122);
    });
    Run();
    // Without this check the test could pass its handler by: if the dialog never opened, none of
    // the expectations inside would have run.
    EXPECT_EQ(user.pendingHandlers(), 0);
    EXPECT_EQ(Identify(tif), "TIFF 300 150");
    EXPECT_EQ(Identify(jpg), "JPEG 120 240");
    EXPECT_EQ(user.boxes().countString(637), 2);
    EXPECT_TRUE(NoTemporaryFiles());
}

// The height the dialog shows for a width and a rotation is the height of
// the file the extraction writes, whatever the preview before it.
TEST_F(ExportTextureTest, TheHeightShownIsTheHeightWritten) {
    // Rotations are kept as the text to be typed. The cases include a quarter turn, oblique angles
    // and odd widths, where rounding could make the planned and the written height differ.
    const struct {
        const char* rotation;
        int width;
    } cases[] = {{"0", 600}, {"90", 600}, {"30", 233}, {"0", 77}, {"-12.5", 401}};
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        files.answers.push_back(folder.file("t" + std::to_string(i) + ".tif"));
    user.onDialog("EXPORTTEXTURE", [&](t::DialogDriver& d) {
        for (const auto& c : cases) {
            d.setText(101, c.rotation);
            d.setText(102, std::to_string(c.width));
            // Taken before the extraction, so that the planned height is compared both with the
            // edit afterwards and with the file.
            shown.push_back(d.text(103));
            d.press(121);
            EXPECT_EQ(d.text(103), shown.back()) << c.rotation << " " << c.width;
        }
        d.press(122);
    });
    Run();
    // Stops here when the handler did not finish its cases, because the loop below indexes shown
    // by case number.
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Identify(folder.file("t" + std::to_string(i) + ".tif")),
                  "TIFF " + std::to_string(cases[i].width) + " " + shown[i])
            << cases[i].rotation << " " << cases[i].width;
}

TEST_F(ExportTextureTest, AFailedSaveKeepsTheOldFile) {
    const std::string bmp = folder.file("ortho.bmp");
    const std::string old(4000, 'o');
    // The old file is written before the size limit applies; its 4000 bytes would not fit under
    // the 2000 allowed later.
    std::ofstream(bmp, std::ios::binary) << old;
    files.answers = {bmp};
    user.boxes().answerText("already exists", 6);  // replace it: Yes
    user.onDialog("EXPORTTEXTURE", [&](t::DialogDriver& d) {
        // Width 400 means height 200, or 80,000 pixels, so even one byte per pixel is far beyond
        // the limit of 2000 bytes and the write must fail.
        d.setText(102, "400");
        testsupport::ScopedFileSizeLimit limit(2000);
        d.press(121);
        d.press(122);
    });
    Run();
    EXPECT_EQ(Contents(bmp), old);
    EXPECT_EQ(user.boxes().countString(637), 0);
    EXPECT_EQ(user.boxes().countString(373), 1);
    EXPECT_TRUE(NoTemporaryFiles());
}

TEST_F(ExportTextureTest, MappingPointsAndSizesThatCannotServe) {
    // Four pieces, one not a number: the three ids that exist.
    files.answers = {""};
    user.onDialog("EXPORTTEXTURE", [&](t::DialogDriver& d) {
        d.setText(53, "2,x,3,4");
        d.press(120);
        EXPECT_EQ(framePoints.count(), 3);
        d.setText(53, "1,2");
        d.press(120);
        EXPECT_EQ(user.boxes().countString(652), 1);
        d.setText(53, "1,2,3");
        // A width of 1 is refused with message 806 before the chooser opens, which leaves the only
        // queued answer for the next extraction.
        d.setText(102, "1");
        d.press(121);  // asks for no file
        EXPECT_EQ(user.boxes().countString(806), 1);
        d.setText(102, "20");
        d.press(121);  // the chooser cancelled
        d.press(122);
    });
    Run();
    EXPECT_EQ(files.answers.size(), 0u);
    EXPECT_EQ(user.boxes().countString(637), 0);

    // Fewer than three mapping points at opening: 652 and no dialog.
    framePoints.removeAll();
    // Two points are put back because an empty collection would be filled with the first face's
    // corners, and the dialog would then open.
    framePoints.add(points[0].get());
    framePoints.add(points[1].get());
    // The first run already raised message 652 once, so the count has to start afresh.
    user.boxes().clear();
    Run();
    EXPECT_EQ(user.boxes().countString(652), 1);
    // Still the one dialog from the first run; the second attempt showed none.
    EXPECT_EQ(user.dialogsSeen().size(), 1u);
}

}  // namespace
