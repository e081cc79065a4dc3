/*
 * Checks the bar's place, texts and stopwatch in a plain window and in an MDI frame, partly by
 * reading positions and partly by looking for dark pixels in a saved picture. The fixture installs
 * a Preferences object on a temporary file, since the bar's constructor reads its stopwatch
 * setting from there; a setting must therefore be written before the bar is made. Contents objects
 * are test locals that can go before the bar, which then drops them through their forget callback.
 */
#include "windows/status_bar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/views/gui/v_app_view.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_mdi_view.h"
#include "services/preferences.h"
#include "platform/testing/scripted_user.h"
#include "windows/button_ribbon.h"
#include "windows/status_contents.h"
#include "windows/text_status_bar.h"

namespace t = vantrel::testing;

namespace {

// Contents of a watched number: one text at a width-dependent position.
class CounterStatusBar : public StatusContents {
  public:
    int value = 0;
    int builds = 0;
    // Clears first, or texts would pile up on each rebuild, and sets the built flag, or each
    // GetTexts would build again.
    void BuildTexts() override {
        ++builds;
        ClearTexts();
        int w = 0;
        GetWidth(w);
        AddText(("Count " + std::to_string(value)).c_str(), w / 2);
        SetBuilt();
    }
};

class StatusBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test runs at the same time apart; a leftover file is removed so
        // that settings start out absent.
        std::snprintf(iniPath, sizeof iniPath, "/tmp/vantrel-statusbar-%d.ini", int(getpid()));
        std::remove(iniPath);
        prefs = std::make_unique<Preferences>(iniPath);
        previous = Preferences::Install(prefs.get());
        app = std::make_unique<VAppView>(VFrame(30, 30, 400, 200));
        app->show();
    }
    void TearDown() override {
        // The window goes while its preferences are still installed, and the previous ones are
        // back before prefs is destroyed with the fixture.
        app.reset();
        Preferences::Install(previous);
        std::remove(iniPath);
    }
    // The text pixels of the bar: any dark pixel in the rectangle.
    static bool HasInk(const VBitMap& shot, int x0, int y0, int x1, int y1) {
        // The right and bottom limits are left out. A red value below 100 takes in black text but
        // neither the light grey ground (192) nor the dark grey of the bevel (127).
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (shot.pixel(x, y).red() < 100) return true;
        return false;
    }

    char iniPath[128];
    std::unique_ptr<Preferences> prefs;
    Preferences* previous = nullptr;
    std::unique_ptr<VAppView> app;
};

}  // namespace

TEST_F(StatusBarTest, ShowsTextContentsAlongTheBottom) {
    auto* bar = new StatusBar(app.get());
    int x, y, w, h, cw, ch;
    bar->getRel(x, y, w, h);
    app->getClientSize(cw, ch);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, ch - 20);
    EXPECT_EQ(w, cw);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(StatusBar::StopwatchInterval(), 0) << "no setting: no stopwatch";

    TextStatusBar text("Point 12 selected");
    ASSERT_EQ(text.GetTexts().size(), 1u);
    EXPECT_EQ(text.GetTexts()[0].position, 13);
    int width = 0;
    text.GetWidth(width);
    EXPECT_EQ(width, 100) << "not shown in a bar";
    bar->SetContents(&text);
    text.GetWidth(width);
    EXPECT_EQ(width, cw);

    std::string path = t::saveWindowPng(bar, "status_bar_text");
    VBitMap shot = VBitMap::fromFile(path);
    ASSERT_EQ(shot.height(), 20);
    EXPECT_EQ(shot.pixel(2, 0), VColor(0, 0, 0)) << "black top line";
    EXPECT_EQ(shot.pixel(5, 10), VColor(192, 192, 192));
    EXPECT_TRUE(HasInk(shot, 13, 4, 40, 16));
    // The text starts at 13, so columns 11 and 12, just inside the bevel, stay empty.
    EXPECT_FALSE(HasInk(shot, 11, 4, 13, 16));

    // Resizing the parent keeps the bar along the bottom at full width.
    app->resize(500, 260);
    bar->ParentResized();
    app->getClientSize(cw, ch);
    bar->getRel(x, y, w, h);
    EXPECT_EQ(y, ch - 20);
    EXPECT_EQ(w, cw);
}

TEST_F(StatusBarTest, ChildContentsRebuildWhenTheirObjectChanges) {
    auto* bar = new StatusBar(app.get());
    CounterStatusBar counter;
    bar->SetContents(&counter);
    // SetContents builds nothing; this GetTexts makes the first build, when the bar is already
    // known for its width.
    ASSERT_EQ(counter.GetTexts().size(), 1u);
    int cw, ch;
    app->getClientSize(cw, ch);
    EXPECT_EQ(counter.GetTexts()[0].position, cw / 2);
    counter.value = 7;
    // Both arguments are ignored: the texts are rebuilt and the bar is told to redraw.
    counter.ObjectChanged(nullptr, nullptr);
    EXPECT_EQ(counter.GetTexts()[0].text.str(), "Count 7");
    std::string path = t::saveWindowPng(bar, "status_bar_child");
    VBitMap shot = VBitMap::fromFile(path);
    EXPECT_TRUE(HasInk(shot, cw / 2, 4, cw / 2 + 40, 16));
    EXPECT_FALSE(HasInk(shot, 13, 4, cw / 2 - 2, 16));

    // Switching contents: the old ones no longer draw into the bar.
    TextStatusBar text("Other");
    bar->SetContents(&text);
    int width = 0;
    // Back to the default of 100, because SetContents cleared the counter's listener window.
    counter.GetWidth(width);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(bar->GetContents(), &text);
}

TEST_F(StatusBarTest, StopwatchTicksWithTheSetting) {
    prefs->PutInt("StatusBarTimer", 50, "General");
    auto* bar = new StatusBar(app.get());
    EXPECT_EQ(StatusBar::StopwatchInterval(), 50);
    auto start = std::chrono::steady_clock::now();
    // Draining lets the timer's events run; five seconds bound the wait if no tick arrives.
    while (StatusBar::StopwatchTicks() < 2 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        t::drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(StatusBar::StopwatchTicks(), 2);
    char expected[32];
    // Uses the same arithmetic as Tick, so 2 ticks give 0.10. No events are drained between the
    // reads, so count and text belong to the same tick.
    std::snprintf(expected, sizeof expected, "%7.2f",
                  static_cast<float>(StatusBar::StopwatchTicks()) * 0.05f);
    EXPECT_EQ(StatusBar::StopwatchText(), expected);
    std::string path = t::saveWindowPng(bar, "status_bar_stopwatch");
    VBitMap shot = VBitMap::fromFile(path);
    int w = shot.width();
    EXPECT_TRUE(HasInk(shot, w - 50, 4, w - 11, 16));
}

TEST_F(StatusBarTest, NoStopwatchWithMinusOne) {
    prefs->PutInt("StatusBarTimer", -1, "General");
    new StatusBar(app.get());
    EXPECT_EQ(StatusBar::StopwatchInterval(), 0);
}

namespace {
class Child : public VMdiView {
  public:
    Child(VMdiAppView* frame, const char* title) : VMdiView(frame, title, "UI_PVIEW") {}
};
}  // namespace

// The frame of the program: one status line, the program's, and an MDI
// client that ends above it, so that minimised children stay in sight.
TEST_F(StatusBarTest, MdiFrameShowsOneStatusLineAndNoChildUnderIt) {
    // This test needs an MDI frame of its own in place of the fixture's window.
    app.reset();
    VMdiAppView frame(VFrame(30, 30, 520, 360));
    frame.show();
    auto* ribbon = new ButtonRibbon(VFrame(0, 0, 300, 26), &frame);
    auto* bar = new StatusBar(&frame);
    TextStatusBar text("Ready");
    bar->SetContents(&text);
    auto* a = new Child(&frame, "Photo 1");
    auto* b = new Child(&frame, "Photo 2");
    t::drain();
    a->minimize();
    b->minimize();
    t::drain();
    frame.ArrangeIcons();
    t::drain();

    int bx, by, bw, bh, cx, cy, cw, ch, fw, fh;
    bar->getRel(bx, by, bw, bh);
    frame.getClientSize(fw, fh);
    frame.getMdiClientRect(cx, cy, cw, ch);
    EXPECT_EQ(by + bh, fh) << "the bar is the bottom of the client area";
    EXPECT_EQ(cy, 26) << "the MDI client starts below the ribbon";
    EXPECT_EQ(cy + ch, by) << "the MDI client ends above the bar";
    EXPECT_EQ(cw, fw);
    for (Child* c : {a, b}) {
        int x, y, w, h;
        // The limits 0, cw and ch take the child's position as relative to the MDI client, not to
        // the frame.
        c->getRel(x, y, w, h);
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + w, cw);
        EXPECT_LE(y + h, ch) << c->getTitle() << " lies inside the client";
    }

    // Nothing below the bar: its black top line is 20 rows above the
    // window's bottom edge, and the frame draws no second line.
    VBitMap shot = VBitMap::fromFile(t::saveWindowPng(&frame, "mdi_frame_status_line"));
    // Keeps the row indexes below from going negative.
    ASSERT_GT(shot.height(), 20);
    EXPECT_EQ(shot.pixel(bw / 2, shot.height() - 20), VColor(0, 0, 0));
    // The last row is the bar's own ground, because its bevel stops 2 pixels above the bottom.
    EXPECT_EQ(shot.pixel(bw / 2, shot.height() - 1), VColor(192, 192, 192));

    // A larger frame keeps the bar along its bottom and the client above.
    frame.resize(600, 420);
    // ParentResized is not called by hand here: the frame has to place the bar itself.
    t::drain();
    bar->getRel(bx, by, bw, bh);
    frame.getClientSize(fw, fh);
    frame.getMdiClientRect(cx, cy, cw, ch);
    EXPECT_EQ(by + bh, fh);
    EXPECT_EQ(bw, fw);
    EXPECT_EQ(cy + ch, by);
    delete ribbon;
    frame.getMdiClientRect(cx, cy, cw, ch);
    EXPECT_EQ(cy, 0);

    // The frame's status texts (a ribbon button's help) use the bar.
    frame.showStatus("Rotate the view");
    EXPECT_EQ(bar->FrameText(), "Rotate the view");
    frame.clearStatus();
    // Clearing leaves an empty text, with which the bar shows its contents again.
    EXPECT_EQ(bar->FrameText(), "");
    // The text contents outlast the bar here, so its destructor has to clear their listener.
    delete bar;
    EXPECT_EQ(frame.bottomBar(), nullptr);
    frame.getMdiClientRect(cx, cy, cw, ch);
    EXPECT_EQ(ch, fh) << "without bars the client takes the whole height";
}
