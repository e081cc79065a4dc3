#include "windows/progress_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/help/help_viewer.h"
#include "platform/views/gui/v_app_view.h"
#include "platform/views/gui/v_busy_pump.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_timer.h"
#include "resources/resource_ids.h"
#include "services/progress_monitor.h"
#include "services/progress.h"
#include "services/progress_value.h"
#include "services/user_terminated_exception.h"
#include "platform/testing/scripted_user.h"
#include "windows/progress_bar.h"
#include "windows/progress_dialog.h"

namespace t = vantrel::testing;

namespace {

// A window of the program that counts the clicks it gets.
class ClickCounter : public VWindow {
  public:
    ClickCounter(const VFrame& f, VWindow* parent) : VWindow(f, parent) {}
    int mouseDown(int, int) override {
        ++clicks;
        return 1;
    }
    int key(int, char) override {
        ++keys;
        return 1;
    }
    int clicks = 0;
    int keys = 0;
};

// Runs the action from the event loop, that is from inside a step's pump.
class Later {
  public:
    Later(int ms, std::function<void()> f) : f_(std::move(f)) {
        timer_.setCallback([this] { f_(); });
        timer_.start(ms, false);
    }

  private:
    VTimer timer_;
    std::function<void()> f_;
};

class ProgressWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app = std::make_unique<VAppView>(VFrame(30, 30, 500, 350));
        app->show();
        other = new ClickCounter(VFrame(10, 10, 100, 60), app.get());
        other->show();
        host = std::make_unique<ProgressWindows>(app.get());
        monitor = std::make_unique<ProgressMonitor>();
        monitor->SetAppView(host.get());
        previous = ProgressMonitor::Install(monitor.get());
    }
    void TearDown() override {
        ProgressMonitor::Install(previous);
        monitor.reset();
        host.reset();
        app.reset();
    }

    std::unique_ptr<VAppView> app;
    ClickCounter* other = nullptr;
    std::unique_ptr<ProgressWindows> host;
    std::unique_ptr<ProgressMonitor> monitor;
    ProgressMonitor* previous = nullptr;
    t::ScriptedUser user;
};

}  // namespace

// The dialog comes when the monitor's delay is over, never before: the delay
// is an event-loop timer; its expiry is played by hand, as a fake clock
// would give it.
TEST_F(ProgressWindowsTest, DialogAppearsWhenTheDelayIsOver) {
    Progress task("Adjusting", 1, 1000);
    EXPECT_TRUE(VNotifier::instance()->isBusy());
    EXPECT_EQ(VNotifier::instance()->mouseCapture(), host->HiddenWindow());
    ASSERT_TRUE(host->DialogTimer().isRunning());
    EXPECT_EQ(host->DialogTimer().interval(), ProgressMonitor::kDialogDelay);
    for (int i = 1; i <= 10; ++i) {
        task.Step(i);
        t::drain();  // work between steps must not show it
    }
    EXPECT_EQ(host->Dialog(), nullptr);

    host->DialogTimer().tick();
    ASSERT_NE(host->Dialog(), nullptr);
    task.Step(11);
    EXPECT_FALSE(VNotifier::instance()->isBusy()) << "the dialog's buttons must be usable";
    EXPECT_FALSE(host->Dialog()->isHidden());
    t::saveWindowPng(host->Dialog(), "progress_dialog_first");
}

TEST_F(ProgressWindowsTest, OperationShorterThanTheDelayShowsNothing) {
    {
        Progress task("Short", 1, 10);
        for (int i = 1; i <= 10; ++i) task.Step(i);
        EXPECT_EQ(host->Dialog(), nullptr);
    }
    EXPECT_FALSE(VNotifier::instance()->isBusy());
    EXPECT_EQ(VNotifier::instance()->mouseCapture(), nullptr);
}

// Input to other windows is dropped inside a step; the progress dialog's
// own buttons work; closing another window is refused with a beep.
TEST_F(ProgressWindowsTest, StepDropsInputToOtherWindowsAndRefusesClosing) {
    auto* box = new VDialog(VFrame(300, 100, 120, 80), app.get(), "Other");
    box->showModeless();
    Progress task("Rows", 1, 4, 1);
    ASSERT_NE(host->Dialog(), nullptr);
    int beeps = VNotifier::instance()->beepCount();
    bool pumping = false;
    Later later(0, [&] {
        pumping = VBusyPump::isPumping();
        t::click(other, 5, 5);
        t::typeKey(other, 'A');
        t::DialogDriver(box).closeBox();
    });
    task.Step(1);
    t::drain();
    EXPECT_TRUE(pumping);
    EXPECT_EQ(other->clicks, 0);
    EXPECT_EQ(other->keys, 0);
    EXPECT_FALSE(box->isHidden());
    EXPECT_GT(VNotifier::instance()->beepCount(), beeps);

    // Outside a step the same window gets its clicks.
    t::click(other, 5, 5);
    EXPECT_EQ(other->clicks, 1);
}

// Pause holds the computation inside its step until Resume.
TEST_F(ProgressWindowsTest, PauseHoldsTheStepUntilResume) {
    Progress outer("Processing", 1, 3, 1);
    Progress inner("Bundle adjustment", 1, 20);
    ProgressDialog* dialog = host->Dialog();
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> order;
    std::string pausedTitle;
    Later pause(0, [&] {
        order.push_back("pause");
        t::DialogDriver(dialog).press(ids::kProgressPause);
        order.push_back("pause loop ended");
    });
    Later resume(150, [&] {
        pausedTitle = dialog->getTitle();
        t::DialogDriver d(dialog);
        order.push_back("resume");
        t::saveWindowPng(dialog, "progress_dialog_paused");
        d.press(ids::kProgressPause);
    });
    outer.Step(1);
    inner.Step(5);
    order.push_back("step returned");
    EXPECT_EQ(order,
              (std::vector<std::string>{"pause", "resume", "pause loop ended", "step returned"}));
    EXPECT_EQ(pausedTitle, "Processing - Paused");
    EXPECT_EQ(dialog->getTitle(), "Processing");
    EXPECT_EQ(dialog->IsPaused(), 0);
    inner.Step(10);
    EXPECT_EQ(monitor->KeepGoing(), true);
}

// Quit, answered Yes, turns into UserTerminatedException at the step.
TEST_F(ProgressWindowsTest, QuitWithYesEndsTheOperationAtTheNextStep) {
    user.boxes().answerString(457, win32::IDYES);
    int thrownAt = -1;
    bool quitAsked = false;
    try {
        Progress task("Long task", 1, 100, 1);
        ProgressDialog* dialog = host->Dialog();
        ASSERT_NE(dialog, nullptr);
        Later quit(0, [&] {
            quitAsked = true;
            t::DialogDriver(dialog).press(ids::kProgressQuit);
        });
        for (int i = 1; i <= 100; ++i) {
            thrownAt = i;
            task.Step(i);
            t::drain();
        }
        thrownAt = -1;
    } catch (const UserTerminatedException&) {
    }
    EXPECT_TRUE(quitAsked);
    EXPECT_EQ(user.boxes().countString(457), 1);
    EXPECT_GE(thrownAt, 1);
    EXPECT_LE(thrownAt, 2);
    EXPECT_EQ(host->Dialog(), nullptr) << "the last task took the dialog with it";
    EXPECT_FALSE(VNotifier::instance()->isBusy());
}

TEST_F(ProgressWindowsTest, QuitWithNoContinues) {
    user.boxes().answerString(457, win32::IDNO);
    Progress task("Long task", 1, 10, 1);
    ProgressDialog* dialog = host->Dialog();
    Later quit(0, [&] { t::DialogDriver(dialog).press(ids::kProgressQuit); });
    for (int i = 1; i <= 10; ++i) task.Step(i);
    EXPECT_EQ(user.boxes().countString(457), 1);
    EXPECT_FALSE(dialog->isHidden());
}

TEST_F(ProgressWindowsTest, RowsFillAndOverflowIndicatorRuns) {
    Progress a("Processing", 1, 4, 1);
    Progress b("Orientation", 1, 10);
    Progress c("Resection", 1, 200);
    Progress d("Solve", 1, 3);
    Progress e("Fifth", 1, 3);
    ProgressDialog* dialog = host->Dialog();
    a.Step(2);
    b.Step(5);
    c.Step(200);
    d.Step(1);
    EXPECT_FALSE(dialog->IndicatorShown());
    e.Step(1);
    EXPECT_TRUE(dialog->IndicatorShown());
    EXPECT_EQ(dialog->LitMark(), 1);
    e.Step(2);
    EXPECT_EQ(dialog->LitMark(), 2);
    // The rows are a column: every label beside its bar, the bars aligned.
    for (int row = 0; row < ProgressDialog::kRows; ++row) {
        EXPECT_EQ(dialog->BarRect(row).left, dialog->BarRect(0).left) << row;
        EXPECT_EQ(dialog->BarRect(row).right, dialog->BarRect(0).right) << row;
        EXPECT_LE(dialog->LabelRect(row).right, dialog->BarRect(row).left) << row;
    }
    std::string path = t::saveWindowPng(dialog, "progress_dialog_rows");
    VBitMap shot = VBitMap::fromFile(path);
    ASSERT_FALSE(shot.isEmpty());
    // Row 0 at half: blue face left of the middle, the empty bar right.
    VRect r = dialog->BarRect(0);
    int mid = (r.top + r.bottom) / 2;
    EXPECT_EQ(shot.pixel(r.left + r.width() / 4, mid), VColor(0, 0, 128));
    EXPECT_EQ(shot.pixel(r.left + 3 * r.width() / 4 + 1, mid + 1), VColor(192, 192, 192));
}

namespace {
// The darkness (255 - red) of a shot, column by column from the first dark
// column of the rectangle on, over the given number of columns.
using Ink = std::vector<std::vector<int>>;
Ink inkFromFirstColumn(const VBitMap& shot, const VRect& r, int columns) {
    int first = -1;
    for (int x = r.left; x < r.right && first < 0; ++x)
        for (int y = r.top; y < r.bottom; ++y)
            if (shot.pixel(x, y).red() < 96) first = x;
    Ink ink;
    if (first < 0) return ink;
    for (int x = first; x < first + columns; ++x) {
        std::vector<int> col;
        for (int y = r.top; y < r.bottom; ++y) col.push_back(255 - shot.pixel(x, y).red());
        ink.push_back(col);
    }
    return ink;
}
// How far two drawings of text lie apart, allowing for a pixel of shift.
int inkDistance(const Ink& a, const Ink& b) {
    int best = -1;
    for (int shift = -1; shift <= 1; ++shift) {
        int d = 0;
        for (int x = 0; x < int(a.size()); ++x)
            for (int y = 0; y < int(a[x].size()); ++y) {
                int bx = x + shift;
                int other = bx >= 0 && bx < int(b.size()) && y < int(b[bx].size()) ? b[bx][y] : 0;
                d += std::abs(a[x][y] - other);
            }
        if (best < 0 || d < best) best = d;
    }
    return best;
}
}  // namespace

// A row label wider than its place reads from its first letter: it is cut
// at its end, never at its beginning; one that fits stays right-aligned.
TEST_F(ProgressWindowsTest, LongRowLabelsReadFromTheirFirstLetter) {
    const char* label = "Bundle adjustment of every station";
    Progress a("Processing", 1, 4, 1);
    Progress b(label, 1, 10);
    Progress c("Fit", 1, 10);
    ProgressDialog* dialog = host->Dialog();
    ASSERT_NE(dialog, nullptr);
    b.Step(3);
    c.Step(1);
    VBitMap shot = VBitMap::fromFile(t::saveWindowPng(dialog, "progress_dialog_long_label"));
    ASSERT_FALSE(shot.isEmpty());

    // The label drawn alone in a window of its own: from its first letter
    // with room to spare, and right-aligned in a place of the row's width
    // (cut at its beginning).
    const VRect r = dialog->LabelRect(1);
    const int h = r.height();
    int fw = 0, fh = 0;
    dialog->LabelFont().textExtent("Bun", fw, fh);
    ClickCounter aloneWindow(VFrame(0, 0, r.width() * 4, 2 * h), app.get());
    aloneWindow.show();
    t::drain();
    {
        VPort port(&aloneWindow);
        ASSERT_TRUE(port.open());
        port.fillRect(VRect(0, 0, r.width() * 4, 2 * h), VColor(192, 192, 192));
        port.setFont(dialog->LabelFont());
        port.textInRect(VRect(0, 0, r.width() * 4, h), label, VPort::left | VPort::vcenter);
        port.textInRect(VRect(0, h, r.width(), 2 * h), label, VPort::right | VPort::vcenter);
    }
    VBitMap alone = VBitMap::fromFile(t::saveWindowPng(&aloneWindow, "progress_label_alone"));
    Ink fromStart = inkFromFirstColumn(alone, VRect(0, 0, alone.width(), h), fw);
    Ink cutAtStart = inkFromFirstColumn(alone, VRect(0, h, r.width(), 2 * h), fw);
    Ink shown = inkFromFirstColumn(shot, r, fw);
    ASSERT_FALSE(fromStart.empty());
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(inkDistance(shown, fromStart), inkDistance(shown, cutAtStart))
        << "the label shows its own first letters";

    // A short label keeps its place at the right end of its rectangle.
    const VRect r2 = dialog->LabelRect(2);
    bool rightInk = false, leftInk = false;
    for (int y = r2.top; y < r2.bottom; ++y) {
        for (int x = r2.right - 8; x < r2.right; ++x) rightInk |= shot.pixel(x, y).red() < 96;
        for (int x = r2.left; x < r2.left + 8; ++x) leftInk |= shot.pixel(x, y).red() < 96;
    }
    EXPECT_TRUE(rightInk);
    EXPECT_FALSE(leftInk);
}

namespace {
// Relative luminance and contrast ratio of colours as a reader sees them.
double luminance(const VColor& c) {
    auto lin = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}
double contrast(const VColor& a, const VColor& b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The face of a rectangle of a shot (its commonest colour) and the contrast
// of its text (the pixel that stands out most) against it.
double textContrast(const VBitMap& shot, const VRect& r) {
    std::map<std::tuple<int, int, int>, int> counts;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            VColor c = shot.pixel(x, y);
            ++counts[{c.red(), c.green(), c.blue()}];
        }
    auto face = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                    return a.second < b.second;
                })->first;
    VColor faceColour(std::get<0>(face), std::get<1>(face), std::get<2>(face));
    double best = 1;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            best = std::max(best, contrast(shot.pixel(x, y), faceColour));
    return best;
}
}  // namespace

// The bar graph plots the values of a ProgressValue and may be closed only
// once the value object is gone.
TEST_F(ProgressWindowsTest, BarGraphPlotsValuesAndClosesWhenDone) {
    auto value = std::make_unique<ProgressValue>("Total error");
    for (double v : {120.0, 40.0, 8.0, 1.5, 0.2, 0.0}) value->Plot(v);
    ProgressBar* bar = host->BarGraph();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->History(), (std::vector<double>{120.0, 40.0, 8.0, 1.5, 0.2, 0.0}));
    EXPECT_EQ(bar->Title(), "Total error :log. scale");
    EXPECT_EQ(bar->ValueText(), "5:  0.000");
    std::string path = t::saveWindowPng(bar, "progress_bar_graph");
    VBitMap shot = VBitMap::fromFile(path);
    ASSERT_FALSE(shot.isEmpty());
    VRect plot = bar->PlotRect();
    // The first bar is the tallest; the last (0) is one pixel high.
    int bw = plot.width() / 8;
    EXPECT_EQ(shot.pixel(plot.left + 2 + bw / 2,
                         plot.bottom - 3 - ProgressBar::BarHeight(120, 120, plot.height()) / 2),
              VColor(0, 0, 128));
    EXPECT_EQ(shot.pixel(plot.left + 5 * bw + 2 + bw / 2, plot.bottom - 3), VColor(0, 0, 128));
    EXPECT_EQ(shot.pixel(plot.left + 5 * bw + 2 + bw / 2, plot.bottom - 4), VColor(192, 192, 192));

    // The disabled Close button can be read on the grey face.
    VWindow* close = bar->itemWindow(ids::kProgressBarClose);
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->isEnabled());
    int cx, cy, cw, ch;
    close->getRel(cx, cy, cw, ch);
    EXPECT_GE(textContrast(shot, VRect(cx + 3, cy + 3, cx + cw - 3, cy + ch - 3)), 3.0);

    // Close while running: message 379, the window stays.
    bar->close();
    EXPECT_FALSE(bar->isHidden());
    ASSERT_NE(user.boxes().last(), nullptr);
    EXPECT_NE(user.boxes().last()->request.text.find("cannot be closed"), std::string::npos);

    value.reset();
    EXPECT_EQ(bar->IsClosable(), 1);
    bar->close();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(bar->History().empty());

    // A new value object and its first value show it again.
    ProgressValue again("Total error");
    again.Plot(3.0);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->History(), (std::vector<double>{3.0}));
}

TEST(ProgressBarHistory, ThirtyFirstValueDropsUpToTheFirstSeparator) {
    VAppView app(VFrame(30, 30, 400, 300));
    ProgressBar bar(&app, nullptr);
    for (int i = 0; i < 30; ++i) bar.AddValue(i + 1);
    bar.AddValue(100);
    EXPECT_EQ(bar.History(), (std::vector<double>{100}));
    EXPECT_DOUBLE_EQ(bar.MaxValue(), 100);

    ProgressBar sep(&app, nullptr);
    for (int i = 0; i < 10; ++i) sep.AddValue(50 + i);
    sep.NewSeries();
    for (int i = 0; i < 19; ++i) sep.AddValue(i + 1);
    sep.AddValue(7);
    std::vector<double> h = sep.History();
    ASSERT_EQ(h.size(), 20u);
    EXPECT_EQ(h.front(), 1);
    EXPECT_EQ(h.back(), 7);
    EXPECT_DOUBLE_EQ(sep.MaxValue(), 19);
}

TEST(ProgressBarHistory, HeightsOnTheLogScale) {
    EXPECT_EQ(ProgressBar::BarHeight(0.0, 100, 100), 1);
    EXPECT_EQ(ProgressBar::BarHeight(0.005, 100, 100), 1);
    EXPECT_EQ(ProgressBar::BarHeight(0.01, 100, 100), 1);
    EXPECT_EQ(ProgressBar::BarHeight(100, 100, 100), 95);
    EXPECT_EQ(ProgressBar::BarHeight(1, 100, 100), 47);
    EXPECT_EQ(ProgressBar::BarHeight(0.005, 0.005, 100), 1);
}

// Help opens the help file at the dialog's keyword, then pauses.
TEST_F(ProgressWindowsTest, HelpShowsTheTopicThenPauses) {
    Progress task("Long task", 1, 10, 1);
    ProgressDialog* dialog = host->Dialog();
    ASSERT_NE(dialog, nullptr);
    int pausedAfterHelp = -1;
    Later help(0, [&] { t::DialogDriver(dialog).press(ids::kProgressHelp); });
    Later resume(100, [&] {
        pausedAfterHelp = dialog->IsPaused();
        t::DialogDriver(dialog).press(ids::kProgressPause);
    });
    task.Step(1);
    // The topic, or the message that the help file is missing.
    bool opened = HelpViewer::current() && HelpViewer::current()->isVisible();
    EXPECT_TRUE(opened || user.boxes().countString(369) == 1);
    HelpViewer::closeViewer();
    EXPECT_EQ(pausedAfterHelp, 1);
    EXPECT_EQ(dialog->IsPaused(), 0);
}
