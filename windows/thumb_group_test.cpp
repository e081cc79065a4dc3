/*
 * Drives ThumbGroup and its ImageButton tiles in a real window, with scripted clicks, keys and
 * wheel turns, and checks positions, selection and painted pixels. The fixture supplies the parent
 * window and the scripted user; Filled builds a group whose pictures are made in memory from a
 * size in the tile's name, so the grid tests need no image files. The expected grid numbers follow
 * from the integer arithmetic of Layout. Groups and tiles belong to the test bodies and must be
 * gone before TearDown destroys the parent window.
 */
#include "windows/thumb_group.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/mfc/c_file_exception.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_scroll_bar.h"
#include "platform/views/gui/v_text_box.h"
#include "services/preferences.h"
#include "windows/image_button.h"

namespace t = vantrel::testing;

namespace {

class Tiles : public ::testing::Test {
  protected:
    // The parent is larger than the 400 x 200 groups placed in it at 10, 10, so they fit inside it
    // whole.
    void SetUp() override {
        parent = std::make_unique<VWindow>(VFrame(0, 0, 500, 300), nullptr);
        parent->show();
    }
    void TearDown() override { parent.reset(); }
    // A tile with a small copy of the size its name says ("84x64.jpg");
    // other names are read as image files.
    ImageButton* Tile(VWindow* in, const char* name, int number) {
        VString path(name);
        const std::string file = std::filesystem::path(name).filename().string();
        int w = 0, h = 0;
        // Both numbers must be read for a picture to be made: "84x64.jpg" gives 84 and 64, while
        // "bad.jpg" gives none and takes the file constructor below.
        if (std::sscanf(file.c_str(), "%dx%d", &w, &h) == 2)
            return new ImageButton(in, &path, number,
                                   std::make_unique<VBitMap>(w, h, VColor(0, 128, 0)));
        return new ImageButton(in, &path, number);
    }
    // Returns an owning raw pointer; the tests wrap it in a unique_ptr at once.
    ThumbGroup* Group(int w, int h) { return new ThumbGroup(VFrame(10, 10, w, h), parent.get()); }
    // A group of n tiles of 84 x 64 (a thumbnail and its border).
    std::unique_ptr<ThumbGroup> Filled(int gw, int gh, int n, const char* size = "80x60") {
        auto g = std::unique_ptr<ThumbGroup>(Group(gw, gh));
        VOrdCollect tiles;
        // The tiles are created as children of the group, as SetThumbnails expects. Numbers start
        // at 1, so the tile at index i carries number i + 1.
        for (int i = 0; i < n; ++i) tiles.add(Tile(g.get(), size, i + 1));
        g->SetThumbnails(&tiles);
        EXPECT_EQ(tiles.count(), 0);
        return g;
    }
    std::unique_ptr<VWindow> parent;
    t::ScriptedUser user;
};

int xOf(VWindow* w) {
    int x, y, ww, h;
    w->getRel(x, y, ww, h);
    return x;
}
int yOf(VWindow* w) {
    int x, y, ww, h;
    w->getRel(x, y, ww, h);
    return y;
}

// The number reads on a dark picture: it sits on a light plate.
TEST_F(Tiles, TheNumberIsLegibleOnADarkPicture) {
    auto g = std::unique_ptr<ThumbGroup>(Group(200, 100));
    VString path("80x60.jpg");
    auto* tile =
        new ImageButton(g.get(), &path, 7, std::make_unique<VBitMap>(80, 60, VColor(20, 20, 20)));
    VOrdCollect tiles;
    tiles.add(tile);
    g->SetThumbnails(&tiles);
    t::drain();
    const t::PngPixels shot = t::readPng(t::saveWindowPng(tile, "thumbnail_dark_number"));
    ASSERT_FALSE(shot.empty());
    // Light pixels around the digit, dark ones in it, near the corner.
    int light = 0, dark = 0;
    // The scan starts at 2 to skip the border. The picture has grey 20 throughout, so it adds dark
    // pixels but no light ones: the light count is what proves the plate is there.
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 12; ++x) {
            const unsigned c = shot.at(x, y);
            // The mean of the three colour bytes, from 0 to 255.
            const int grey =
                static_cast<int>(((c >> 16 & 0xFFu) + (c >> 8 & 0xFFu) + (c & 0xFFu)) / 3u);
            if (grey > 200) ++light;
            if (grey < 60) ++dark;
        }
    EXPECT_GT(light, 20);
    EXPECT_GT(dark, 3);
}

TEST_F(Tiles, TheNumberLabelWidensForTwoDigitsAndHidesForNone) {
    std::unique_ptr<ImageButton> b(Tile(parent.get(), "84x64.jpg", 3));
    int x, y, w, h;
    b->getRel(x, y, w, h);
    // The border adds 4 to each dimension of the 84 x 64 picture.
    EXPECT_EQ(w, 88);
    EXPECT_EQ(h, 68);
    ASSERT_TRUE(b->Thumbnail());
    const VTextBox* label = b->NumberLabel();
    // Reads the label's frame afresh at each call, since SetNumber changes it.
    auto width = [&] {
        int lx, ly, lw, lh;
        label->getRel(lx, ly, lw, lh);
        return lw;
    };
    // The label takes 10 pixels a digit, and has to shrink again when the number goes from 12 back
    // to 7.
    EXPECT_EQ(width(), 10);
    EXPECT_EQ(label->getText(), "3");
    b->SetNumber(12);
    EXPECT_EQ(width(), 20);
    EXPECT_EQ(label->getText(), "12");
    b->SetNumber(7);
    EXPECT_EQ(width(), 10);
    // A number of 0 stands for no number, so the label is hidden rather than showing a zero.
    b->SetNumber(0);
    EXPECT_TRUE(label->isHidden());
}

TEST_F(Tiles, AnUnreadableFileGivesAFourPixelTileAndOneMessageWithItsName) {
    std::unique_ptr<ImageButton> b(Tile(parent.get(), "/tmp/photos/bad.jpg", 2));
    int x, y, w, h;
    b->getRel(x, y, w, h);
    // With no picture only the border is left: 0 + 4 in both directions.
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(b->Thumbnail(), nullptr);
    // An ASSERT, because the next lines read the last box and need one to exist.
    ASSERT_EQ(user.boxes().countString(404), 1);
    EXPECT_NE(user.boxes().last()->request.text.find("Cannot open bad.jpg."), std::string::npos);
    EXPECT_NE(user.boxes().last()->request.text.find("for a JPG file"), std::string::npos);
    // The message names just the file, but the tile keeps the full path it was given.
    EXPECT_STREQ(b->GetImagePath()->c_str(), "/tmp/photos/bad.jpg");
}

TEST_F(Tiles, TilesSortByNumberAndOnlyAgainstTiles) {
    VOrdCollect tiles;
    for (int n : {5, 2, 9}) tiles.add(Tile(parent.get(), "8x8", n));
    // The numbers go in as 5, 2, 9, so the order below can come only from the sort.
    tiles.sortBy(true, [](VObject* a, VObject* b) {
        return static_cast<ImageButton*>(a)->CompareNumber(b);
    });
    std::vector<int> order;
    for (VObject* o : tiles) order.push_back(static_cast<ImageButton*>(o)->GetNumber());
    EXPECT_EQ(order, (std::vector<int>{2, 5, 9}));
    VString text("x");
    // An object that is no tile compares as equal, 0, instead of being cast and read.
    EXPECT_EQ(static_cast<ImageButton*>(tiles.idAt(0))->CompareNumber(&text), 0);
    // No group took these tiles over, so the test deletes them itself.
    for (VObject* o : tiles) delete o;
}

TEST_F(Tiles, ADoubleClickActivatesUnlessShiftIsHeld) {
    std::unique_ptr<ImageButton> b(Tile(parent.get(), "20x20", 1));
    int clicks = 0;
    b->SetClickCallback([&](HighlightButton*) { ++clicks; });
    t::doubleClick(b.get(), 5, 5);
    t::drain();
    // Taking the activation also clears it: the first call gives 1, the second 0. The Shift part
    // below therefore starts with nothing pending.
    EXPECT_EQ(b->TakeActivated(), 1);
    EXPECT_EQ(b->TakeActivated(), 0);
    int before = clicks;
    t::keyDown(b.get(), 0x10, t::kShift);
    t::doubleClick(b.get(), 5, 5);
    t::drain();
    t::keyUp(b.get(), 0x10);
    t::drain();
    EXPECT_EQ(b->TakeActivated(), 0);
    EXPECT_GE(clicks, before);
}

TEST_F(Tiles, TheSelectionFrameIsDrawnInTheSetColour) {
    auto ini = std::filesystem::temp_directory_path() / "thumbgrp_test.ini";
    // A file left by an earlier run could hold a colour and hide the default that is checked
    // first.
    std::filesystem::remove(ini);
    Preferences store(ini.string().c_str());
    // Install hands back the store in use before. It must be put back at the end, because this one
    // is local and dies with the test.
    Preferences* before = Preferences::Install(&store);
    std::unique_ptr<ImageButton> b(Tile(parent.get(), "20x20", 1));
    auto frameColour = [&] {
        VPort port(b.get());
        EXPECT_TRUE(port.open());
        VColor c = port.pixel(1, 10);
        // x = 1 lies in the left border and y = 10 about halfway down the 24 pixel high tile, so
        // this reads the frame and not the picture.
        port.close();
        return c;
    };
    b->Select();
    EXPECT_EQ(frameColour(), VColor(255, 0, 0));
    store.PutInt("SelectionColor", 4, "Colors");
    // White in between shows that the frame really is redrawn, so the blue that follows is the new
    // setting and not a leftover.
    b->Deselect();
    EXPECT_EQ(frameColour(), VColor(255, 255, 255));
    b->Select();
    EXPECT_EQ(frameColour(), VColor(0, 0, 255));
    Preferences::Install(before);
    std::filesystem::remove(ini);
}

TEST_F(Tiles, TheGridFillsTheGroupAndLeavesRoomForTheScrollBar) {
    struct Case {
        int w, h, n;
        int columns, rows, gap, vgap, pitch, rowPitch;
        bool bar;
    };
    // The first case has 400 / 84 = 4 columns and 200 / 64 = 3 rows, with gaps (400 - 336) / 5 =
    // 12 and (200 - 192) / 4 = 2. The last has a gap of (60 - 84) / 2 = -12, so the pitch shrinks
    // to 84 - 12 = 72.
    for (const Case& c : {
             Case{400, 200, 8, 4, 3, 12, 2, 96, 66, false},
             Case{400, 200, 13, 4, 3, 9, 2, 93, 66, true},
             // Narrower than one tile: one column, a negative gap.
             Case{60, 200, 2, 1, 3, -12, 2, 72, 66, false},
         }) {
        // The tile count differs in each case, so it is enough to tell which one failed.
        SCOPED_TRACE(c.n);
        auto g = Filled(c.w, c.h, c.n);
        EXPECT_EQ(g->Columns(), c.columns);
        EXPECT_EQ(g->Rows(), c.rows);
        EXPECT_EQ(g->HorizontalGap(), c.gap);
        EXPECT_EQ(g->VerticalGap(), c.vgap);
        EXPECT_EQ(g->ColumnPitch(), c.pitch);
        EXPECT_EQ(g->RowPitch(), c.rowPitch);
        ASSERT_EQ(g->ScrollBar() != nullptr, c.bar);
        // Tile 5 sits in the second row, second column.
        if (c.n > 5 && c.columns == 4) {
            auto* t5 = static_cast<VWindow*>(g->GetThumbnails()->idAt(5));
            EXPECT_EQ(xOf(t5), c.pitch + c.gap);
            EXPECT_EQ(yOf(t5), c.rowPitch + c.vgap);
        }
        if (c.bar) {
            // The bar takes the rightmost 16 pixels: 400 - 16 = 384.
            EXPECT_EQ(xOf(g->ScrollBar()), 384);
            int lo, hi;
            g->ScrollBar()->getRange(lo, hi);
            EXPECT_EQ(lo, 0);
            EXPECT_EQ(hi, 1);
        }
    }
}

TEST_F(Tiles, ScrollingMovesTilesByWholeRows) {
    auto g = Filled(400, 200, 13);
    auto* last = static_cast<VWindow*>(g->GetThumbnails()->idAt(12));
    // Tile 12 is alone in row 3, at y = 200, which is just below the visible height.
    EXPECT_EQ(yOf(last), 3 * 66 + 2);
    g->ScrollToRow(1);
    EXPECT_EQ(g->FirstVisibleRow(), 1);
    EXPECT_EQ(yOf(last), 2 * 66 + 2);
    EXPECT_EQ(yOf(static_cast<VWindow*>(g->GetThumbnails()->idAt(0))), -66 + 2);
    // The row already shown moves nothing.
    g->ScrollToRow(1);
    EXPECT_EQ(yOf(last), 2 * 66 + 2);
    // The bar drives it as the user would.
    g->ScrollBar()->setPosition(0);
    t::drain();
    // So does the wheel, over a tile or the strip, within the rows there are.
    g->ScrollToRow(0);
    // Sent to a tile, the turn still has to reach the group; -1 goes down by one row.
    t::mouseWheel(last, 40, 40, -1);
    EXPECT_EQ(g->FirstVisibleRow(), 1);
    // From row 1 this asks for row 6 and is held at 1, the last first row.
    t::mouseWheel(g.get(), 5, 5, -5);
    EXPECT_EQ(g->FirstVisibleRow(), 1);
    // Asks for row -2 and stops at 0.
    t::mouseWheel(g.get(), 5, 5, 3);
    EXPECT_EQ(g->FirstVisibleRow(), 0);
    // A tile selected out of sight is scrolled into view.
    g->ThumbClicked(static_cast<HighlightButton*>(last));
    EXPECT_EQ(g->FirstVisibleRow(), 1);
    // The opposite direction: row 0 is above the first row shown, so it becomes the first itself.
    g->ThumbClicked(static_cast<HighlightButton*>(g->GetThumbnails()->idAt(0)));
    EXPECT_EQ(g->FirstVisibleRow(), 0);
}

TEST_F(Tiles, ClicksSelectOneOrWithShiftSeveral) {
    auto g = Filled(400, 200, 4);
    std::vector<HighlightButton*> clicked;
    g->SetClickCallback([&](HighlightButton* b) { clicked.push_back(b); });
    auto tile = [&](int i) { return static_cast<HighlightButton*>(g->GetThumbnails()->idAt(i)); };
    auto selected = [&] {
        // GetSelected gives a collection the caller must delete, hence the unique_ptr; the tiles
        // in it stay with the group.
        std::unique_ptr<VOrdCollect> s(g->GetSelected());
        std::vector<int> out;
        for (VObject* o : *s) out.push_back(static_cast<ImageButton*>(o)->GetNumber());
        return out;
    };
    // On the picture, away from the number.
    t::click(tile(1), 40, 40);
    t::drain();
    EXPECT_EQ(selected(), std::vector<int>{2});
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], tile(1));
    // Shift without multi-select: a plain click.
    t::keyDown(tile(2), 0x10, t::kShift);
    // A direct call is enough here, since ThumbClicked asks the notifier for the key state and not
    // an event.
    g->ThumbClicked(tile(2));
    EXPECT_EQ(selected(), std::vector<int>{3});
    g->SetMultiSelect(1);
    g->ThumbClicked(tile(0));
    // Tile 3 was selected before tile 1, but the result follows display order.
    EXPECT_EQ(selected(), (std::vector<int>{1, 3}));
    g->ThumbClicked(tile(2));
    EXPECT_EQ(selected(), std::vector<int>{1});
    // Shift has to be up before the next click, which would otherwise toggle and leave tile 1
    // selected.
    t::keyUp(tile(2), 0x10);
    t::drain();
    g->ThumbClicked(tile(3));
    EXPECT_EQ(selected(), std::vector<int>{4});
    EXPECT_EQ(g->GetFirstSelected(), tile(3));
    // Ctrl toggles as Shift does.
    t::keyDown(tile(0), 0x11, t::kCtrl);
    g->ThumbClicked(tile(0));
    EXPECT_EQ(selected(), (std::vector<int>{1, 4}));
    g->ThumbClicked(tile(3));
    EXPECT_EQ(selected(), std::vector<int>{1});
    t::keyUp(tile(0), 0x11);
    t::drain();
}

TEST_F(Tiles, TilesMoveBetweenGroupsAndAnEmptySetDeletesThemAll) {
    auto a = Filled(400, 200, 2);
    // Filled with 0 tiles still calls SetThumbnails, which creates the collection AddThumbnail
    // asserts on.
    auto b = Filled(400, 200, 0);
    auto* moved = static_cast<HighlightButton*>(a->GetThumbnails()->idAt(1));
    // Taken out before it is added elsewhere: a tile held by two groups would be deleted twice.
    a->RemoveThumbnail(moved);
    b->AddThumbnail(moved);
    EXPECT_EQ(moved->getParent(), b.get());
    EXPECT_EQ(a->GetThumbnails()->count(), 1);
    ASSERT_EQ(b->GetThumbnails()->count(), 1);
    b->ThumbClicked(moved);
    EXPECT_TRUE(moved->IsSelected());
    VOrdCollect none;
    a->SetThumbnails(&none);
    EXPECT_EQ(a->GetThumbnails()->count(), 0);
    // Without tiles the grid falls back to 1 x 1 instead of keeping its 4 columns and 3 rows.
    EXPECT_EQ(a->Columns(), 1);
    EXPECT_EQ(a->Rows(), 1);
    b->DeleteAllThumbnails();
    EXPECT_EQ(b->GetThumbnails()->count(), 0);
}

}  // namespace
