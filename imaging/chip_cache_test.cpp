/*
 * Checks the chip cache on real picture files in a temporary folder, mostly through Image's chip
 * operations and in places on ChipCache itself. The fixture installs its own settings, so that a
 * test decides the level count and sizes, and it scripts the message boxes. Photographs are
 * written with blue values that tell one from another. The tests then look at the size and colour
 * of the chip they get, the pages of the chip file and the number of decodes.
 */
#include "imaging/chip_cache.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "platform/imagelib/imagelib.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/win32/message_box.h"
#include "services/preferences.h"
#include "services/progress_test_support.h"
#include "services/user_terminated_exception.h"

namespace {

class ChipCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prefs = std::make_unique<Preferences>(folder.file("settings.ini").c_str());
        previous = Preferences::Install(prefs.get());
        // The warning is remembered for the whole process: one shown in an earlier test would keep
        // a later test's silent.
        ChipCache::ResetWriteWarning();
    }
    // The earlier settings go back while prefs still lives; the fixture's members are destroyed
    // only after TearDown, and the installed pointer would dangle.
    void TearDown() override { Preferences::Install(previous); }

    void Levels(int count) { prefs->PutInt("ImageResolutions", count, "Image"); }

    // A 24-bit picture: blue = x + shade, green = y, red = 7.
    std::string MakePhoto(const std::string& name, int w, int h, int shade = 0) {
        Image picture(w, h, 0);
        std::vector<unsigned char> row(3 * std::size_t(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The cast wraps at 256: column 300 with shade 100 gives 400 - 256 = 144.
                row[3 * x] = (unsigned char)(x + shade);
                row[3 * x + 1] = (unsigned char)y;
                row[3 * x + 2] = 7;
            }
            picture.SetRow(y, -1, row.data());
        }
        std::string path = folder.file(name);
        picture.SetFileName(path.c_str());
        // Save returns 0 on success. The fatal ASSERT form does not compile in a function that
        // returns a value.
        EXPECT_EQ(picture.Save(-1, 95), 0);
        return path;
    }

    // Lists the pages with ImageMagick's identify, a reader independent of the image library under
    // test. Each page adds its size and a space, so expected strings end in a space; a file it
    // cannot open leaves the string empty.
    static std::string Pages(const std::string& path) {
        std::string command = "identify -format '%wx%h ' '" + path + "' 2>/dev/null";
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            ::pclose(p);
        }
        return out;
    }

    // The row is read as one byte per pixel, hence the index x and not 3 * x. A row must fit the
    // 4096 bytes; the chips read here are at most 320 wide.
    static int Blue(Image& image, int x, int y) {
        std::vector<unsigned char> row(4096);
        image.GetRow(y, 0, row.data());
        return row[std::size_t(x)];
    }

    // Declared before prefs and so destroyed after it: the folder outlives the settings that have
    // their file in it.
    testsupport::TempFolder folder{"chip-cache-test"};
    std::unique_ptr<Preferences> prefs;
    Preferences* previous = nullptr;
    win32::ScopedScriptedMessageBox boxes;
};

TEST_F(ChipCacheTest, LevelSizesFitThePhotograph) {
    // One side stays nominal, the other is scaled and cut to whole pixels. A 900x600 photograph is
    // wider in proportion than 640x480, so its height becomes 600 * 640 / 900 = 426. Level 4 has
    // no built-in size of its own and starts from 80x60, which a square photograph narrows to
    // 60x60.
    struct Case {
        int photoW, photoH, level, w, h;
    } cases[] = {
        {1000, 500, 1, 80, 40},
        {500, 1000, 2, 120, 240},
        {900, 600, 3, 640, 426},
        {600, 600, 4, 60, 60},
        // A very long photograph keeps a chip one pixel high.
        {1000, 2, 1, 80, 1},
    };
    for (const Case& c : cases) {
        std::string photo = MakePhoto("fit.bmp", c.photoW, c.photoH);
        ChipCache cache;
        cache.SetImageFile(photo.c_str());
        int w = 0, h = 0;
        cache.GetLevelSize(c.level, w, h);
        cache.FitToAspect(w, h);
        EXPECT_EQ(w, c.w) << c.photoW << "x" << c.photoH << " level " << c.level;
        EXPECT_EQ(h, c.h) << c.photoW << "x" << c.photoH << " level " << c.level;
    }
    // Configured sizes replace the built-in ones.
    prefs->PutInt("ImageWRes2", 100, "Image");
    // Both sides have to be set: with one alone the other reads as -1, and the level falls back to
    // the built-in 320x240.
    prefs->PutInt("ImageHRes2", 50, "Image");
    // No photograph is set, since GetLevelSize reads the settings alone.
    ChipCache cache;
    int w = 0, h = 0;
    cache.GetLevelSize(2, w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    // A side of 0 in the settings is no size: the built-in one is used.
    prefs->PutInt("ImageWRes1", 0, "Image");
    prefs->PutInt("ImageHRes1", 0, "Image");
    cache.GetLevelSize(1, w, h);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 60);
}

TEST_F(ChipCacheTest, LevelsBeyondTheCountAreNotMade) {
    std::string photo = MakePhoto("count.tif", 400, 300);
    Image image(photo.c_str(), 0);
    Levels(2);
    EXPECT_EQ(image.GetChipLevelCount(), 2);
    // Level 3 is above the count of 2, so GetChip returns null before it looks at the photograph.
    // The smart pointer frees a chip that comes back against expectation.
    EXPECT_EQ(std::unique_ptr<Image>(image.GetChip(3)), nullptr);
    std::unique_ptr<Image> chip(image.GetChip(2));
    ASSERT_NE(chip, nullptr);
    Levels(0);
    // A count of 0 lifts the limit, so the level refused above is made now.
    std::unique_ptr<Image> any(image.GetChip(3));
    ASSERT_NE(any, nullptr);
    int w = 0, h = 0;
    any->GetSize(w, h);
    EXPECT_EQ(w, 640);  // fitted to the photograph's proportions, not its size
    EXPECT_EQ(h, 480);
}

TEST_F(ChipCacheTest, ChipFileHoldsEachLevelOnceAndIsReadBack) {
    Levels(3);
    std::string photo = MakePhoto("pair.tif", 900, 600);
    Image image(photo.c_str(), 0);
    std::unique_ptr<Image> small(image.GetSmallestChip());
    ASSERT_NE(small, nullptr);
    std::unique_ptr<Image> middle(image.GetChip(2));
    ASSERT_NE(middle, nullptr);
    // The photograph's ratio of 3:2 gives heights of 600 * 80 / 900 = 53 and 600 * 320 / 900 =
    // 213. The pages stand in the order in which the levels were asked for.
    EXPECT_EQ(Pages(photo + ".cch"), "80x53 320x213 ");

    // The calls above have decoded already, so only differences from here on count. GetChip still
    // opens the photograph for its size and kind, which must not show up as a decode.
    long before = imagelib::decodeCount(photo);
    long chipBefore = imagelib::decodeCount(photo + ".cch");
    std::unique_ptr<Image> again(image.GetChip(2));
    ASSERT_NE(again, nullptr);
    // Only the chip's page is decoded, not the photograph.
    EXPECT_EQ(imagelib::decodeCount(photo), before);
    // FindChip compares the sizes of all pages but decodes just the one that matches.
    EXPECT_EQ(imagelib::decodeCount(photo + ".cch") - chipBefore, 1);
    EXPECT_EQ(Pages(photo + ".cch"), "80x53 320x213 ");
    ASSERT_GE(again->GetHandle(), 0);
    int w = 0, h = 0;
    again->GetSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 213);
    // A chip remembers the photograph, so that a reload decodes it.
    EXPECT_EQ(again->GetFileName(), photo.c_str());
    // The chip read back may differ by 1 from the one made from the photograph; column 319 is the
    // last of the 320.
    for (int x : {0, 100, 319}) EXPECT_NEAR(Blue(*again, x, 100), Blue(*middle, x, 100), 1);
}

TEST_F(ChipCacheTest, PhotographsOfOneNameKeepTheirOwnChips) {
    std::string tif = MakePhoto("same.tif", 400, 300, 0);
    std::string bmp = MakePhoto("same.bmp", 400, 300, 100);
    std::unique_ptr<Image> a(Image(tif.c_str(), 0).GetSmallestChip());
    std::unique_ptr<Image> b(Image(bmp.c_str(), 0).GetSmallestChip());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(std::filesystem::exists(tif + ".cch"));
    EXPECT_TRUE(std::filesystem::exists(bmp + ".cch"));
    // This second request finds the chip file, so its colour shows which photograph that file was
    // made from.
    std::unique_ptr<Image> again(Image(bmp.c_str(), 0).GetSmallestChip());
    ASSERT_GE(again->GetHandle(), 0);
    // 400 columns shrink to 80, so the first chip pixel covers columns 0 to 4, with blue 100 to
    // 104 and a mean of 102. A chip of the other photograph would give about 2, far outside the
    // tolerance.
    EXPECT_NEAR(Blue(*again, 0, 0), 100 + 2, 3);
}

TEST_F(ChipCacheTest, AChipOfAnOlderPhotographIsMadeAgain) {
    std::string photo = MakePhoto("changed.bmp", 400, 300, 0);
    std::unique_ptr<Image> old(Image(photo.c_str(), 0).GetSmallestChip());
    ASSERT_NE(old, nullptr);
    // The photograph is replaced by one of the same size, a second later.
    ::sleep(1);
    // The stamp holds byte size and modification time. With the dimensions unchanged the size may
    // well be the same, so the pause makes sure that the time differs.
    MakePhoto("changed.bmp", 400, 300, 100);
    std::unique_ptr<Image> chip(Image(photo.c_str(), 0).GetSmallestChip());
    ASSERT_GE(chip->GetHandle(), 0);
    EXPECT_NEAR(Blue(*chip, 0, 0), 100 + 2, 3);
    // A single page shows that the old file was removed first; a page added to it would give the
    // size twice.
    EXPECT_EQ(Pages(photo + ".cch"), "80x60 ");
}

TEST_F(ChipCacheTest, ADamagedChipFileIsMadeAgain) {
    std::string photo = MakePhoto("damaged.bmp", 400, 300);
    {
        // The file exists, so FindChip goes on to compare its page comment with the photograph's
        // stamp. There is no match, and the file is removed before the new chip is saved.
        FILE* f = std::fopen((photo + ".cch").c_str(), "wb");
        std::fputs("not a chip file", f);
        std::fclose(f);
    }
    std::unique_ptr<Image> chip(Image(photo.c_str(), 0).GetSmallestChip());
    ASSERT_NE(chip, nullptr);
    ASSERT_GE(chip->GetHandle(), 0);
    EXPECT_EQ(Pages(photo + ".cch"), "80x60 ");
}

TEST_F(ChipCacheTest, WriteTestUsesTheChipFolderAndWarnsOnce) {
    boxes->answerString(534, 1);
    ChipCache cache;
    // The working folder can be written; the chip's folder does not exist.
    cache.SetImageFile(folder.file("missing/photo.tif").c_str());
    EXPECT_EQ(cache.WriteTestFails(), 1);
    // The second failure is reported to the caller again, but the message is held back by the flag
    // that the first one set.
    EXPECT_EQ(cache.WriteTestFails(), 1);
    EXPECT_EQ(boxes->countString(534), 1);
    // An 8x8 picture of 24 bits needs 8 * 8 * 3 + 4096 = 4288 bytes, and the free space of a
    // folder that does not exist must not come out above that.
    EXPECT_EQ(cache.HasDiskSpace(std::make_unique<Image>(8, 8, 0).get()), 0);

    cache.SetImageFile(folder.file("photo.tif").c_str());
    // The photograph itself is absent too: the test needs only the folder part of its path.
    EXPECT_EQ(cache.WriteTestFails(), 0);
    EXPECT_EQ(cache.HasDiskSpace(std::make_unique<Image>(8, 8, 0).get()), 1);
    // The test file is gone again and nothing else was touched.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
        if (e.path().filename() != "settings.ini") left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty());
}

TEST_F(ChipCacheTest, PhotoCDPhotographsUseTheirOwnPages) {
    struct Case {
        // Pairs such as 192 and 193 stand on both sides of a limit: a width equal to the limit
        // still takes the smaller page, one more takes the next. Above 1536 the page stays 4.
        int width, page;
    } cases[] = {{80, 2},  {192, 2},  {193, 1},  {384, 1},  {768, 0},
                 {769, 3}, {1536, 3}, {1537, 4}, {3072, 4}, {6000, 4}};
    for (const Case& c : cases) EXPECT_EQ(ChipCache::GetPhotoCDPage(c.width), c.page) << c.width;

    std::string tif = MakePhoto("cd.tif", 768, 512);
    std::string cd = folder.file("cd.pcd");
    ASSERT_EQ(std::system(("convert '" + tif + "' 'PCD:" + cd + "' 2>/dev/null").c_str()), 0);
    std::unique_ptr<Image> chip(Image(cd.c_str(), 0).GetSmallestChip());
    ASSERT_NE(chip, nullptr);
    // The level is 80 wide, which is within 192 and so means page 2. The target height is 512 * 80
    // / 768 = 53.
    EXPECT_EQ(chip->GetPage(), 2);
    int w = 0, h = 0;
    chip->GetSize(w, h);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 53);
    // GetChip returns the PhotoCD page before it gets to FindChip or MakeChip, so nothing is
    // written.
    EXPECT_FALSE(std::filesystem::exists(cd + ".cch"));
}

TEST_F(ChipCacheTest, UnreadablePhotographFailsAsAnInvalidFile) {
    std::string bad = folder.file("bad.tif");
    FILE* f = std::fopen(bad.c_str(), "wb");
    std::fputs("no image here", f);
    std::fclose(f);
    // One file is there but holds no picture, the other is missing. FitToAspect catches the file
    // exception of either, takes the size as 0 and throws invalidFile, so both end with the same
    // cause.
    for (const std::string& path : {bad, folder.file("absent.tif")}) {
        Image image(path.c_str(), 0);
        try {
            std::unique_ptr<Image> chip(image.GetSmallestChip());
            ADD_FAILURE() << "no exception for " << path;
        } catch (const CFileException& e) {
            EXPECT_EQ(e.cause(), CFileException::invalidFile) << path;
        }
    }
}

TEST_F(ChipCacheTest, ReloadTakesTheChipOfItsLevel) {
    std::string photo = MakePhoto("reload.tif", 900, 600);
    Levels(3);
    // FindChip wants an exact match, so the target must be what FitToAspect makes of level 2 for
    // this photograph: 320x213.
    Image reduced(photo.c_str(), 0, 320, 213);
    std::unique_ptr<Image> made(reduced.GetChip(2));  // writes the chip file
    // Taken after the chip was made, as that decodes the photograph.
    long before = imagelib::decodeCount(photo);
    reduced.Reload();
    EXPECT_EQ(imagelib::decodeCount(photo), before);  // the chip's page only
    int w = 0, h = 0;
    reduced.GetSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 213);
    EXPECT_TRUE(reduced.IsLoaded());

    Levels(0);
    Image full(photo.c_str(), 0);
    full.Reload();
    full.GetSize(w, h);
    EXPECT_EQ(w, 900);
    // Without a target size the reload decodes the photograph itself, exactly once more than
    // before.
    EXPECT_EQ(imagelib::decodeCount(photo), before + 1);
}

TEST_F(ChipCacheTest, InputIsSwallowedWhileAChipIsMadeAndQuitPassesOn) {
    Levels(3);
    std::string photo = MakePhoto("tall.bmp", 900, 1200);
    progtest::RecordingHost host;
    ProgressMonitor monitor;
    host.monitor = &monitor;
    monitor.SetAppView(&host);
    ProgressMonitor* previousMonitor = ProgressMonitor::Install(&monitor);
    std::vector<int> swallowing;
    host.onPump = [&swallowing] { swallowing.push_back(ChipCache::IsSwallowingInput()); };
    std::unique_ptr<Image> chip(Image(photo.c_str(), 0).GetChip(3));
    ASSERT_NE(chip, nullptr);
    // Without a single pump the comparison below would hold for two empty lists and prove nothing.
    ASSERT_FALSE(swallowing.empty());
    EXPECT_EQ(swallowing, std::vector<int>(swallowing.size(), 1));
    EXPECT_EQ(ChipCache::IsSwallowingInput(), 0);

    // The user quits the decode of the next level: nothing is written.
    std::string other = MakePhoto("quit.bmp", 900, 1200);
    boxes->answerString(457, win32::IDYES);  // "quit?"
    // Set after the picture is written, so that pumps up to here are already counted and the quit
    // falls on the first one of the coming decode.
    host.quitAtPump = host.pumps + 1;
    // MakeChip drops other exceptions and shows the chip unsaved, but passes this one on. The
    // decode comes before the save, so no chip file has been started.
    EXPECT_THROW(std::unique_ptr<Image>(Image(other.c_str(), 0).GetChip(3)),
                 UserTerminatedException);
    // The flag is cleared by a destructor, which also runs when the exception leaves MakeChip.
    EXPECT_EQ(ChipCache::IsSwallowingInput(), 0);
    EXPECT_FALSE(std::filesystem::exists(other + ".cch"));
    // The monitor is a local of this test and must not stay installed after it ends.
    ProgressMonitor::Install(previousMonitor);
}

}  // namespace
