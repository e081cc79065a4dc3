#pragma once

// The progress monitor's way to the windows: the busy state, the dialog
// timer, the event pump, the windows it shows and help. The windows
// implement it (ProgressWindows) and app/ installs it once at start-up with
// ProgressMonitor::SetAppView; without one the monitor only counts its tasks
// (no busy state, no dialog, no pump).

#include <memory>

class ProgressBarView;
class ProgressDialogView;
class ProgressMonitor;

class ProgressHost {
  public:
    virtual ~ProgressHost() = default;

    // The event loop's busy state: hourglass, the mouse captured by a hidden
    // window of the main view. Calls do not nest.
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;

    // Starts the one-shot dialog timer; false when it cannot be started
    // (the dialog is then shown at once). Its expiry is an event like any
    // other: it takes effect only when events are dispatched (inside
    // PumpMessages, or in the main loop), and it then calls the monitor's
    // ShowDialog.
    virtual bool StartDialogTimer(ProgressMonitor& monitor, int milliseconds) = 0;
    virtual void StopDialogTimer() = 0;

    // Dispatches the waiting events and returns when there are none: paint,
    // timers, activation and the progress dialog's and bar graph's own input
    // pass; keyboard and mouse input meant for other windows, menus and
    // close requests are dropped (a close with a beep). Requests of other
    // programs are not run here: they go through ProgressMonitor::RunOrDefer.
    virtual void PumpMessages() = 0;

    // The progress dialog (the monitor resets its rows and shows it) and the
    // bar graph (shown by its first value), both owned by the monitor from
    // then on; null when they cannot be made.
    virtual std::unique_ptr<ProgressDialogView> CreateProgressDialog(ProgressMonitor& monitor) = 0;
    virtual std::unique_ptr<ProgressBarView> CreateBarGraph(ProgressMonitor& monitor) = 0;

    // The window that owns the monitor's boxes (opaque; null for none).
    virtual void* OwnerWindow() = 0;
    // Opens the help file at the keyword.
    virtual void ShowHelp(const char* keyword) = 0;

    // Asks for ProgressMonitor::RunDeferred to be called from the main loop
    // once the current event has been handled (requests that waited while a
    // long operation ran).
    virtual void PostDeferredRequests(ProgressMonitor& monitor) = 0;
};
