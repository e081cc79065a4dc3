/*
 * Shows the progress of up to four tasks as labelled bars and lets the user pause or quit the
 * work. The setters draw straight to the window instead of waiting for a paint, since the
 * computation that calls them keeps the thread busy. DrawBar compares the new fraction with the
 * one drawn last and redraws only what changed; paint makes it draw everything by forging that
 * last fraction. Pausing is a nested message loop inside PauseResume, so the computation stands
 * still until paused_ is cleared.
 */
#include "windows/progress_dialog.h"

#include <algorithm>

#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/progress_monitor.h"
#include "windows/progress_colours.h"

VANTREL_DEFINE_CLASS(ProgressDialog, VDialog)

namespace {

using namespace progress_colours;

// Bars (left, top, right, bottom) and labels (x, y, width, height) as
// fractions of the client area: a column of labels, each beside its bar.
constexpr double kBars[4][4] = {{0.42, 0.051282, 0.957746, 0.212482},
                                {0.42, 0.224482, 0.957746, 0.385682},
                                {0.42, 0.397682, 0.957746, 0.558882},
                                {0.42, 0.570882, 0.957746, 0.732082}};
// Each label shares the top of its bar and ends at 0.398169 of the width, just short of the bars'
// left edge at 0.42.
constexpr double kLabels[4][4] = {{0.028169, 0.051282, 0.37, 0.1612},
                                  {0.028169, 0.224482, 0.37, 0.1612},
                                  {0.028169, 0.397682, 0.37, 0.1612},
                                  {0.028169, 0.570882, 0.37, 0.1612}};

// The program's name, the caption while the first task has no label.
constexpr int kProgramTitle = 329;

}  // namespace

ProgressDialog::ProgressDialog() = default;

ProgressDialog::ProgressDialog(VWindow* parent, ProgressMonitor* monitor,
                               void (ProgressMonitor::*quit)(), void (ProgressMonitor::*help)(),
                               void (ProgressMonitor::*pump)())
    : VDialog("PROGRESS", parent), monitor_(monitor) {
    pauseButton_ = new VButton(ids::kProgressPause, this);
    quitButton_ = new VButton(ids::kProgressQuit, this);
    helpButton_ = new VButton(ids::kProgressHelp, this);
    if (monitor && quit) quit_ = [monitor, quit] { (monitor->*quit)(); };
    if (monitor && help) help_ = [monitor, help] { (monitor->*help)(); };
    if (monitor && pump) pump_ = [monitor, pump] { (monitor->*pump)(); };
    // Marks 0 to 3 take turns being lit, while mark 4 stays visible as long as the indicator is
    // shown.
    for (int i = 0; i < 5; ++i) {
        indicator_[i] = new VTextBox(ids::kProgressFirstMark + i, this);
        indicator_[i]->hide();
    }
    pauseButton_->uponClick(this, &ProgressDialog::PauseResume);
    quitButton_->uponClick([this] {
        if (quit_) quit_();
    });
    helpButton_->uponClick(this, &ProgressDialog::Help);
    // F1, or a click in help mode, opens the topic the Help button opens.
    setHelpContext(ids::kHelpProgress);
    bgBrush_ = std::make_unique<VBrush>(kLightGrey);
    VANTREL_ASSERT(bgBrush_);
    setBackground(bgBrush_.get());
    setUnboundItemsBackground(bgBrush_.get());
    ComputeGeometry();
    showModeless();
}

ProgressDialog::~ProgressDialog() {
    paused_ = 0;
    if (destroyed_) destroyed_();
    // The brush is destroyed after this body but before the base class, so the window must let go
    // of it here.
    setBackground(nullptr);
}

void ProgressDialog::ComputeGeometry() {
    int w = 0, h = 0;
    getClientSize(w, h);
    for (int r = 0; r < kRows; ++r) {
        barRects_[r] = VRect(int(kBars[r][0] * w), int(kBars[r][1] * h), int(kBars[r][2] * w),
                             int(kBars[r][3] * h));
        labelRects_[r] = VRect::fromSize(int(kLabels[r][0] * w), int(kLabels[r][1] * h),
                                         int(kLabels[r][2] * w), int(kLabels[r][3] * h));
    }
}

int ProgressDialog::resized(int, int) {
    ComputeGeometry();
    invalidate();
    return 1;
}

void ProgressDialog::ResetRows() {
    for (int r = 0; r < kRows; ++r) {
        // A fraction of 2 means that nothing is drawn yet. It is above any real fraction, so the
        // next DrawBar sees a shrinking bar and draws the whole trough.
        fractions_[r] = 2.0f;
        steps_[r] = 0;
        labels_[r].clear();
    }
    ShowTitle();
    invalidate();
}

void ProgressDialog::SetRowLabel(int row, const char* text) {
    if (row < 0 || row >= kRows) return;
    labels_[row] = text ? text : "";
    if (row == 0) ShowTitle();
    DrawLabel(row);
}

void ProgressDialog::SetRowSteps(int row, int steps) {
    if (row < 0 || row >= kRows) return;
    // Only stored: the tick marks appear when DrawBar next redraws the trough.
    steps_[row] = steps;
}

void ProgressDialog::SetRowPercent(int row, float percent) {
    if (row < 0) return;
    // Tasks beyond the fourth have no bar of their own, so their progress only moves the indicator
    // on.
    if (row >= kRows) {
        AdvanceIndicator();
        return;
    }
    percent = std::clamp(percent, 0.0f, 100.0f);
    DrawBar(row, percent / 100.0f);
}

void ProgressDialog::ClearRow(int row) {
    if (row < 0 || row >= kRows) return;
    // Forces DrawBar to clear the whole trough. DrawBar then stores 0, so the value is set to 2
    // again afterwards to mark the row as empty.
    fractions_[row] = 2.0f;
    steps_[row] = 0;
    labels_[row].clear();
    DrawBar(row, 0.0f);
    fractions_[row] = 2.0f;
    if (row == 0) ShowTitle();
    DrawLabel(row);
}

void ProgressDialog::ShowTitle() {
    std::string title = labels_[0].empty() ? win32::loadString(kProgramTitle) : labels_[0];
    if (paused_) title += win32::loadString(ids::kPausedSuffix);
    setTitle(title);
}

void ProgressDialog::ShowDialog() {
    showModeless();
}

void ProgressDialog::HideDialog() {
    // Ends the wait loop in PauseResume; hiding alone would leave a paused computation stuck in
    // it.
    paused_ = 0;
    hide();
}

void ProgressDialog::EnableDialog(bool on) {
    enable(on);
}

void ProgressDialog::DrawBar(int row, float f) {
    const VRect r = barRects_[row];
    const float g = fractions_[row];
    const int W = r.width();
    VPort port(this);
    VANTREL_ASSERT(port.open());
    // The comparison is in whole pixels. In a bar 200 wide, going from 0.5 to 0.502 gives 100 both
    // times and draws nothing; going down to 0.25 redraws the trough and then fills 50; going up
    // only draws the longer fill.
    const int c = int(static_cast<float>(W) * f);
    const int d = int(static_cast<float>(W) * g);
    if (c < d) {
        port.fillRect(r, kLightGrey);
        port.bevel(r, kDarkGrey, kWhite, 1);
        const int n = steps_[row];
        if (n >= 1) {
            port.fillRect(VRect(r.left, r.top - 1, r.right, r.top), kLightGrey);
            port.fillRect(VRect(r.left, r.bottom, r.right, r.bottom + 1), kLightGrey);
            // Ticks are left out when they would stand 15 pixels apart or closer. A width of 200
            // gives nine ticks for 10 steps, 20 apart, but none for 14 steps.
            const double s = double(W) / n;
            if (s > 15) {
                for (int i = 1; i < n; ++i) {
                    const int x = int(r.left + i * s);
                    port.fillRect(VRect(x, r.top + 2, x + 1, r.bottom - 2), kWhite);
                    port.setPixel(x, r.top - 1, kWhite);
                    port.setPixel(x, r.bottom, kWhite);
                }
            }
        }
    }
    if (c != d && f <= 1 && c > 2) {
        const VRect fill(r.left, r.top, r.left + c, r.bottom);
        port.fillRect(fill, kBarFace);
        port.bevel(fill, kBarLight, kBarShadow, 2);
    }
    port.close();
    fractions_[row] = f;
}

void ProgressDialog::DrawLabel(int row) {
    VANTREL_ASSERT(bgBrush_);
    VPort port(this);
    if (!port.open()) return;
    const VRect r = labelRects_[row];
    port.fillRect(r, *bgBrush_);
    port.setFont(font_);
    port.setClip(r);
    port.textInRect(r, labels_[row], VPort::right | VPort::vcenter | VPort::endEllipsis);
    port.removeClip();
    port.close();
    if (row == 3) HideIndicator();
}

int ProgressDialog::paint() {
    for (int r = 0; r < kRows; ++r) {
        float f = fractions_[r];
        // Makes DrawBar redraw the row in full. An empty row is drawn as 0 and then gets its old
        // value back, so that it still counts as empty.
        fractions_[r] = 2.0f;
        DrawBar(r, f > 1.0f ? 0.0f : f);
        if (f > 1.0f) fractions_[r] = f;
    }
    for (int r = 0; r < kRows; ++r)
        if (!labels_[r].empty()) DrawLabel(r);
    return 1;
}

bool ProgressDialog::IndicatorShown() const {
    return !indicator_[4]->isHidden();
}

void ProgressDialog::HideIndicator() {
    for (VTextBox* t : indicator_) t->hide();
}

void ProgressDialog::AdvanceIndicator() {
    if (indicator_[4]->isHidden()) indicator_[4]->show();
    indicator_[litMark_]->hide();
    // Wraps within the first four marks, so mark 3 is followed by mark 0.
    litMark_ = (litMark_ + 1) % 4;
    indicator_[litMark_]->show();
}

// The Resume click arrives while the first call is still in its loop, so it runs as a nested call
// that takes the else branch. Clearing paused_ there lets the outer call return to the
// computation.
void ProgressDialog::PauseResume() {
    if (!paused_) {
        paused_ = 1;
        ShowTitle();
        pauseButton_->setText(win32::loadString(ids::kResume));
        // The computation that called the step waits here; Resume, or a
        // Quit that hides the dialog, ends the loop.
        while (paused_) {
            if (pump_)
                pump_();
            else
                VNotifier::instance()->drainMessages();
        }
    } else {
        pauseButton_->setText(win32::loadString(ids::kPause));
        paused_ = 0;
        ShowTitle();
    }
}

void ProgressDialog::Help() {
    if (help_) help_();
    // Pauses the work while the user reads, and so returns only after the pause has ended. The
    // check matters because PauseResume is a toggle and would resume work that is already paused.
    if (!paused_) PauseResume();
}
