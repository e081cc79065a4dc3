/*
 * Keeps the list of running tasks, outermost first, and derives from it the busy state, the dialog
 * timer, the dialog's rows and the time when held requests may run. The first task opens a busy
 * period and the removal of the last one closes it. In between, Update can pump events, and one of
 * these may show the dialog or record a quit, which Update then returns to the task. Once the
 * dialog is asked for, the host's busy state ends, though the tasks go on.
 */
#include "services/progress_monitor.h"

#include "platform/mfc/c_memory_exception.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/progress_bar_view.h"
#include "services/progress_dialog_view.h"
#include "services/progress_host.h"
#include "services/progress.h"
#include "services/progress_value.h"

#include <algorithm>

VANTREL_DEFINE_CLASS(ProgressMonitor, VObject)

namespace {

ProgressMonitor* installed = nullptr;

}  // namespace

ProgressMonitor::ProgressMonitor() = default;

ProgressMonitor::~ProgressMonitor() {
    // Keeps Global from handing out a destroyed monitor.
    if (installed == this) installed = nullptr;
    // The timer was started with a reference to this monitor and must not expire after it is gone.
    if (timerRunning_ && host_) host_->StopDialogTimer();
    progDialog_.reset();
    barGraph_.reset();
}

ProgressMonitor& ProgressMonitor::Global() {
    if (installed) return *installed;
    static ProgressMonitor own;
    return own;
}

ProgressMonitor* ProgressMonitor::Install(ProgressMonitor* monitor) {
    ProgressMonitor* previous = installed;
    installed = monitor;
    return previous;
}

Progress* ProgressMonitor::TaskAt(int index) const {
    return static_cast<Progress*>(tasks_.idAt(index));
}

void ProgressMonitor::AddTask(Progress* task, int showNow) {
    if (!task) AssertionFailure("p", __FILE__, __LINE__);
    bool showAtOnce = showNow != 0;
    if (numActiveTasks_ == 0) {
        // A busy period begins.
        progDialog_.reset();
        // A quit holds for the busy period in which it was given; the next period starts afresh.
        keepGoing_ = 1;
        if (timerRunning_ && host_) host_->StopDialogTimer();
        timerRunning_ = false;
        if (host_) {
            if (!showAtOnce) {
                timerRunning_ = host_->StartDialogTimer(*this, kDialogDelay);
                if (!timerRunning_) showAtOnce = true;
            }
            host_->BeginWait();
            busy_ = 1;
        }
    }
    tasks_.add(task);
    ++numActiveTasks_;
    // With the dialog up, the new task takes the next row. A fifth task has no row to prepare.
    if (!busy_ && progDialog_ && numActiveTasks_ <= kDialogRows) {
        progDialog_->ClearRow(numActiveTasks_ - 1);
        SetRowNames();
        // This may pump events. The result can be ignored, because a quit stays in keepGoing_ and
        // reaches the operation through a later step.
        UpdateAll();
    }
    // Has to follow the add: ShowDialog creates no dialog while no task is active.
    if (showAtOnce) ShowDialog();
}

void ProgressMonitor::RemoveTask(Progress* task) {
    if (!task) return;
    int index = tasks_.indexOfSame(task);
    if (index < 0 || index >= numActiveTasks_) return;
    const int before = numActiveTasks_;
    int removed = 0;
    // Each removal moves the later tasks down to the same index, so the loop runs to the end of
    // the list. With tasks A, B and C and index 1, B and C go, removed is 2 and one task is left.
    while (tasks_.idAt(index)) {
        tasks_.removeAt(index);
        ++removed;
    }
    if (removed > numActiveTasks_)
        AssertionFailure("totalRemoved <= numActiveTasks", __FILE__, __LINE__);
    numActiveTasks_ -= removed;
    if (numActiveTasks_ == 0) {
        if (timerRunning_ && host_) host_->StopDialogTimer();
        timerRunning_ = false;
        if (busy_) {
            if (host_) host_->EndWait();
            busy_ = 0;
        }
        if (progDialog_) {
            progDialog_->HideDialog();
            progDialog_.reset();
        }
        // Posted instead of run here, because this call comes from a task's destructor, possibly
        // while a quit unwinds the stack.
        if (!deferred_.empty() && host_) host_->PostDeferredRequests(*this);
    } else if (progDialog_ && numActiveTasks_ < kDialogRows) {
        // The rows of the removed tasks.
        for (int row = index; row < std::min(before, kDialogRows); ++row)
            progDialog_->ClearRow(row);
    }
}

int ProgressMonitor::Update(Progress* task) {
    // Pumping comes first: it can bring up the dialog or record the quit that the lines below show
    // and return.
    if (pumpMessages_ == 1) PumpMessages();
    if (!progDialog_) return keepGoing_;
    int index = tasks_.indexOfSame(task);
    // A task left behind by its outer task has no row.
    if (index >= 0 && index < numActiveTasks_)
        progDialog_->SetRowPercent(index, task->GetPercent());
    return keepGoing_;
}

int ProgressMonitor::UpdateAll() {
    for (int i = 0; i < numActiveTasks_; ++i) {
        Progress* p = TaskAt(i);
        if (!p) AssertionFailure("p = (Progress*)tasks.idAt( i )", __FILE__, __LINE__);
        Update(p);
    }
    return keepGoing_;
}

void ProgressMonitor::SetRowNames() {
    if (!progDialog_) return;
    for (int i = 0; i < numActiveTasks_; ++i) {
        Progress* p = TaskAt(i);
        progDialog_->SetRowLabel(i, p->GetName().gs());
        progDialog_->SetRowSteps(i, p->GetNumSteps());
    }
}

// Unlike UpdateAll this does not pump, as ShowDialog may itself be running inside the pump as the
// timer's event.
void ProgressMonitor::RefreshRows() {
    if (!progDialog_) return;
    for (int i = 0; i < numActiveTasks_; ++i)
        progDialog_->SetRowPercent(i, TaskAt(i)->GetPercent());
}

void ProgressMonitor::ShowDialog() {
    timerRunning_ = false;
    if (!host_) return;
    // An expiry that arrives after the last task has gone creates nothing, and a dialog already up
    // is kept.
    if (numActiveTasks_ > 0 && !progDialog_) {
        progDialog_ = host_->CreateProgressDialog(*this);
        if (progDialog_) {
            progDialog_->ResetRows();
            progDialog_->ShowDialog();
            SetRowNames();
            RefreshRows();
        }
    }
    if (busy_) {
        // The dialog's buttons must be usable: no hourglass, no capture.
        host_->EndWait();
        // Tells RemoveTask not to end the wait a second time.
        busy_ = 0;
    }
}

void ProgressMonitor::PumpMessages() {
    if (host_) host_->PumpMessages();
}

void ProgressMonitor::OnQuit() {
    const std::string& caption = win32::loadString(ids::kQuitCaption);
    win32::MessageBoxRequest question;
    question.owner = host_ ? host_->OwnerWindow() : nullptr;
    question.caption = caption;
    question.text = win32::loadString(ids::kQuitQuestion);
    // The second button makes No the default, so a stray Enter does not quit the operation.
    question.flags = win32::MB_YESNO | win32::MB_ICONEXCLAMATION | win32::MB_DEFBUTTON2;
    question.stringId = ids::kQuitQuestion;
    if (progDialog_) progDialog_->EnableDialog(false);
    int answer = win32::showMessageBox(question);
    if (progDialog_) progDialog_->EnableDialog(true);
    if (answer != win32::IDYES) return;
    // The quit is only recorded here, since this runs in event handling; the exception is thrown
    // by Step, in the operation's own code.
    keepGoing_ = 0;
    if (progDialog_) progDialog_->HideDialog();
    if (barGraph_) barGraph_->EnableClose();
}

void ProgressMonitor::OnHelp() {
    if (!host_) return;
    try {
        host_->ShowHelp(win32::loadString(ids::kHelpProgress).c_str());
    } catch (CMemoryException&) {
        ShowLowMemory();
    }
}

int ProgressMonitor::PlotValue(ProgressValue* value) {
    if (!value) AssertionFailure("p", __FILE__, __LINE__);
    // The graph is made when the first value is plotted. If the host returns null, the next value
    // tries again.
    if (!barGraph_ && host_) {
        barGraph_ = host_->CreateBarGraph(*this);
        if (barGraph_) barGraph_->SetTitle(value->GetName().gs());
    }
    if (barGraph_) barGraph_->AddValue(value->GetValue());
    return keepGoing_;
}

void ProgressMonitor::OnValueCreated(ProgressValue* value) {
    if (!value) AssertionFailure("p", __FILE__, __LINE__);
    if (barGraph_) barGraph_->NewSeries();
}

void ProgressMonitor::OnValueDestroyed(ProgressValue* value) {
    if (!value) AssertionFailure("p", __FILE__, __LINE__);
    if (barGraph_) barGraph_->EnableClose();
}

void ProgressMonitor::ForgetBarGraph(ProgressBarView* bar) {
    // The graph is being destroyed by its owner: let go without deleting.
    if (bar && barGraph_.get() == bar) (void)barGraph_.release();
}

void ProgressMonitor::CloseBarGraph() {
    if (barGraph_) barGraph_->RequestClose();
}

void ProgressMonitor::RunOrDefer(std::function<void()> request) {
    if (!request) return;
    // With older requests still waiting, a new one joins the queue even when no task is left, so
    // that it cannot overtake them.
    if (numActiveTasks_ > 0 || !deferred_.empty()) {
        deferred_.push_back(std::move(request));
        return;
    }
    request();
}

void ProgressMonitor::RunDeferred() {
    // The condition is tested before each request, because a request may leave a task registered;
    // the rest then wait until RemoveTask posts them again.
    while (numActiveTasks_ == 0 && !deferred_.empty()) {
        // Taken off the queue before it runs, so that a nested RunDeferred cannot run it twice.
        std::function<void()> request = std::move(deferred_.front());
        deferred_.pop_front();
        request();
    }
}
