/*
 * Gives the progress monitor its windows, timers, wait state and message pump. Each window is
 * created here and wrapped in a handle that owns it, passes calls on and turns them into no-ops
 * once the window is gone. The handle also fills and clears the matching pointer in
 * ProgressWindows, from which PumpMessages learns which windows are open. Deletion can start from
 * either side, the handle or the window's parent, and the destroyed callback keeps the two in
 * step.
 */
#include "windows/progress_windows.h"

#include <vector>

#include "platform/help/help_viewer.h"
#include "platform/views/gui/v_busy_pump.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_window.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/progress_monitor.h"
#include "windows/help.h"
#include "windows/progress_bar.h"
#include "windows/progress_dialog.h"

namespace {

// The monitor owns the windows through these handles. A window may also go
// with its parent (the main view deletes its children): the handle then
// forgets it, so that nothing is deleted twice.
class DialogHandle : public ProgressDialogView {
  public:
    // The slot is a reference to the owner's own pointer, so the owner sees the window appear and
    // vanish without being told.
    DialogHandle(ProgressDialog* w, ProgressDialog*& slot) : w_(w), slot_(slot) {
        slot_ = w_;
        w_->SetDestroyedCallback([this] {
            // Cleared only if it still names this window, since a newer one may have taken the
            // slot.
            if (slot_ == w_) slot_ = nullptr;
            w_ = nullptr;
        });
    }
    ~DialogHandle() override {
        if (!w_) return;
        // Removed before the delete, or the window's destructor would call back into a handle that
        // is itself being destroyed.
        w_->SetDestroyedCallback(nullptr);
        if (slot_ == w_) slot_ = nullptr;
        delete w_;
    }
    void ResetRows() override {
        if (w_) w_->ResetRows();
    }
    void SetRowLabel(int row, const char* text) override {
        if (w_) w_->SetRowLabel(row, text);
    }
    void SetRowSteps(int row, int steps) override {
        if (w_) w_->SetRowSteps(row, steps);
    }
    void SetRowPercent(int row, float percent) override {
        if (w_) w_->SetRowPercent(row, percent);
    }
    void ClearRow(int row) override {
        if (w_) w_->ClearRow(row);
    }
    void ShowDialog() override {
        if (w_) w_->ShowDialog();
    }
    void HideDialog() override {
        if (w_) w_->HideDialog();
    }
    void EnableDialog(bool enable) override {
        if (w_) w_->EnableDialog(enable);
    }

  private:
    ProgressDialog* w_;
    ProgressDialog*& slot_;
};

// Unlike DialogHandle, this one deletes itself when its window goes first, so it has to be on the
// heap and the monitor must have given it up by then.
class BarHandle : public ProgressBarView {
  public:
    BarHandle(ProgressBar* w, ProgressBar*& slot, ProgressMonitor& monitor)
        : w_(w), slot_(slot), monitor_(monitor) {
        slot_ = w_;
        w_->SetDestroyedCallback([this] {
            if (slot_ == w_) slot_ = nullptr;
            // Must be null before the delete below, so that ~BarHandle returns early and does not
            // delete a window already in its destructor.
            w_ = nullptr;
            // The monitor lets go of the handle, which then goes too.
            monitor_.ForgetBarGraph(this);
            delete this;
        });
    }
    ~BarHandle() override {
        if (!w_) return;
        w_->SetDestroyedCallback(nullptr);
        if (slot_ == w_) slot_ = nullptr;
        delete w_;
    }
    void SetTitle(const char* name) override {
        if (w_) w_->SetTitle(name);
    }
    void AddValue(double v) override {
        if (w_) w_->AddValue(v);
    }
    void NewSeries() override {
        if (w_) w_->NewSeries();
    }
    void EnableClose() override {
        if (w_) w_->EnableClose();
    }
    void RequestClose() override {
        if (w_) w_->RequestClose();
    }

  private:
    ProgressBar* w_;
    ProgressBar*& slot_;
    ProgressMonitor& monitor_;
};

}  // namespace

ProgressWindows::ProgressWindows(VWindow* appView) : appView_(appView) {}

ProgressWindows::~ProgressWindows() {
    // Both timers call into a monitor through a plain pointer, so neither may stay running.
    dialogTimer_.stop();
    deferredTimer_.stop();
}

void ProgressWindows::BeginWait() {
    VANTREL_ASSERT(appView_);
    // Created once and reused for later waits, as a child of the application view.
    if (!hidWin_) {
        // Never shown: it only holds the mouse capture while busy.
        hidWin_ = new VWindow(VFrame(1, 1, 1, 1), appView_);
        hidWin_->hide();
    }
    VANTREL_ASSERT(hidWin_);
    VNotifier::instance()->beginWaitOn(hidWin_);
}

void ProgressWindows::EndWait() {
    VNotifier::instance()->endWait();
}

bool ProgressWindows::StartDialogTimer(ProgressMonitor& monitor, int milliseconds) {
    monitor_ = &monitor;
    dialogTimer_.setClient(&monitor, &ProgressMonitor::ShowDialog);
    return dialogTimer_.start(milliseconds, false);
}

void ProgressWindows::StopDialogTimer() {
    dialogTimer_.stop();
}

void ProgressWindows::PumpMessages() {
    // Built afresh on every call, because a slot becomes null when its window is deleted. The
    // waiting mode below also needs the dialog to be visible, since nobody could press Resume on a
    // hidden one.
    std::vector<VWindow*> open;
    if (dialog_) open.push_back(dialog_);
    if (barGraph_) open.push_back(barGraph_);
    // A paused operation waits for the user instead of spinning.
    VBusyPump::pump(open, dialog_ && dialog_->IsPaused() && !dialog_->isHidden());
}

std::unique_ptr<ProgressDialogView> ProgressWindows::CreateProgressDialog(
    ProgressMonitor& monitor) {
    auto* dialog = new ProgressDialog(appView_, &monitor, &ProgressMonitor::OnQuit,
                                      &ProgressMonitor::OnHelp, &ProgressMonitor::PumpMessages);
    // The handle takes ownership of the dialog and sets dialog_ through the reference.
    return std::make_unique<DialogHandle>(dialog, dialog_);
}

std::unique_ptr<ProgressBarView> ProgressWindows::CreateBarGraph(ProgressMonitor& monitor) {
    auto* bar = new ProgressBar(appView_, &monitor);
    return std::make_unique<BarHandle>(bar, barGraph_, monitor);
}

void* ProgressWindows::OwnerWindow() {
    return appView_;
}

void ProgressWindows::ShowHelp(const char* keyword) {
    // Without a parent window or a keyword there is nothing to look up, and no message is shown.
    if (!appView_ || !keyword || !*keyword) return;
    Help help(appView_, 0);
    if (!HelpViewer::show(appView_, help.FileName().str(), HelpViewer::key, keyword))
        ShowStringMessage(ids::kHelpFileMissing, help.FileName().gs());
}

void ProgressWindows::PostDeferredRequests(ProgressMonitor& monitor) {
    deferredTimer_.setClient(&monitor, &ProgressMonitor::RunDeferred);
    // With a delay of zero the requests run from the timer and not inside this call, so the caller
    // can finish first.
    deferredTimer_.start(0, false);
}
