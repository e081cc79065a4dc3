#pragma once

#include <memory>

#include "platform/views/gui/v_timer.h"
#include "services/progress_host.h"

class ProgressBar;
class ProgressDialog;
class VWindow;

// The progress monitor's windows on the real event loop: the busy state
// with a hidden capture window of the main view, the 3000 ms dialog timer,
// the busy-time pump (windows stay painted; input to all but the progress
// dialog and the bar graph is dropped; closing is refused), the progress
// dialog, the bar graph and help. Bound with ProgressMonitor::SetAppView.
class ProgressWindows : public ProgressHost {
  public:
    explicit ProgressWindows(VWindow* appView);
    ~ProgressWindows() override;

    void BeginWait() override;
    void EndWait() override;
    bool StartDialogTimer(ProgressMonitor& monitor, int milliseconds) override;
    void StopDialogTimer() override;
    void PumpMessages() override;
    std::unique_ptr<ProgressDialogView> CreateProgressDialog(ProgressMonitor& monitor) override;
    std::unique_ptr<ProgressBarView> CreateBarGraph(ProgressMonitor& monitor) override;
    void* OwnerWindow() override;
    void ShowHelp(const char* keyword) override;
    void PostDeferredRequests(ProgressMonitor& monitor) override;

    VWindow* HiddenWindow() const { return hidWin_; }
    ProgressDialog* Dialog() const { return dialog_; }
    ProgressBar* BarGraph() const { return barGraph_; }
    // The timer that shows the dialog after the monitor's delay (tests play
    // its expiry).
    VTimer& DialogTimer() { return dialogTimer_; }

  private:
    VWindow* appView_;
    VWindow* hidWin_ = nullptr;  // a child of the main view, goes with it
    VTimer dialogTimer_;
    VTimer deferredTimer_;
    // The windows made for the monitor (owned by it), for the pump.
    ProgressDialog* dialog_ = nullptr;
    ProgressBar* barGraph_ = nullptr;
    ProgressMonitor* monitor_ = nullptr;
};
