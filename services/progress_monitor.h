#pragma once

// The single monitor of all progress tasks. While tasks run it holds the
// event loop's busy state, shows the progress dialog once the busy period
// has lasted 3000 ms (counted from its first task; the timer's expiry is an
// event, so the dialog appears at the first step after it), dispatches
// waiting events at every step, and turns the user's Quit into a
// UserTerminatedException thrown from the next step of any task. It also
// owns the processing bar graph of ProgressValue.
//
// Requests of other programs must not run in the middle of an operation:
// their server hands them to RunOrDefer, which holds them while any task is
// registered and has them run from the main loop when the busy period ends.

#include "platform/views/v_object.h"
#include "platform/views/v_ord_collect.h"

#include <deque>
#include <functional>
#include <memory>

class Progress;
class ProgressBarView;
class ProgressDialogView;
class ProgressHost;
class ProgressValue;

class ProgressMonitor : public VObject {
    VANTREL_CLASS(ProgressMonitor)
  public:
    static constexpr int kDialogDelay = 3000;  // milliseconds
    static constexpr int kDialogRows = 4;

    ProgressMonitor();
    ProgressMonitor(const ProgressMonitor&) = delete;
    ProgressMonitor& operator=(const ProgressMonitor&) = delete;
    // Deletes the dialog and the bar graph; the tasks are not deleted.
    ~ProgressMonitor() override;

    // The monitor that tasks register with: the installed one, else a
    // monitor of the program's own that has no windows.
    static ProgressMonitor& Global();
    // Installs the monitor (null: back to the program's own); returns the
    // one installed before.
    static ProgressMonitor* Install(ProgressMonitor* monitor);

    // The windows the monitor works through (the main view's layer); set
    // once at start-up. Without one the monitor shows nothing and pumps
    // nothing.
    void SetAppView(ProgressHost* host) { host_ = host; }
    void SetOwner(ProgressHost* host) { SetAppView(host); }

    // Called by Progress only.
    void AddTask(Progress* task, int showNow);
    // Removes the task and every task registered after it. A task that is
    // not registered (an inner task whose outer task went first) is ignored.
    void RemoveTask(Progress* task);

    // Dispatches waiting events (when pumping is on) and shows the task's
    // advance; returns 0 once the user has quit.
    int Update(Progress* task);
    int UpdateAll();

    // The dialog timer's expiry (also called at once for showNow).
    void ShowDialog();
    // The busy-time event pump; the progress dialog runs it while paused.
    void PumpMessages();
    // The progress dialog's Quit and Help buttons.
    void OnQuit();
    void OnHelp();

    // Image views switch pumping off while they paint.
    void SetPumpMessages(int pump) { pumpMessages_ = pump; }

    // Called by ProgressValue only.
    int PlotValue(ProgressValue* value);
    void OnValueCreated(ProgressValue* value);
    void OnValueDestroyed(ProgressValue* value);
    // The bar graph is being destroyed.
    void ForgetBarGraph(ProgressBarView* bar);
    // The project is closed: a close request to the bar graph.
    void CloseBarGraph();

    // Runs the request now when no task is registered; otherwise keeps it
    // until the busy period has ended and the main loop calls RunDeferred.
    void RunOrDefer(std::function<void()> request);
    // Runs the kept requests in order while no task is registered.
    void RunDeferred();
    int DeferredCount() const { return int(deferred_.size()); }

    int TaskCount() const { return numActiveTasks_; }
    Progress* TaskAt(int index) const;
    bool IsBusy() const { return busy_ != 0; }
    bool KeepGoing() const { return keepGoing_ != 0; }
    ProgressBarView* GetBarGraph() const { return barGraph_.get(); }

  private:
    void SetRowNames();
    void RefreshRows();

    int pumpMessages_ = 1;
    int busy_ = 0;
    bool timerRunning_ = false;
    std::unique_ptr<ProgressBarView> barGraph_;
    ProgressHost* host_ = nullptr;
    int keepGoing_ = 1;
    std::unique_ptr<ProgressDialogView> progDialog_;
    VOrdCollect tasks_;
    int numActiveTasks_ = 0;
    std::deque<std::function<void()>> deferred_;
};

VANTREL_CLASS_RECORD(ProgressMonitor);
