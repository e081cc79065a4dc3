/*
 * Runs the progress monitor and its tasks against fakes of the windows side, with a plain integer
 * as the clock. A test moves host.now and calls Step; the step makes the monitor pump the host,
 * and the pump first fires an expired dialog timer, then runs the scripted actions that are due,
 * which call back into the monitor as clicks would. The fakes record what reaches them and the
 * expectations read those records. The fixture installs the monitor, so a Progress built from a
 * name and a range finds it by itself.
 */
#include "services/progress_monitor.h"

#include "platform/win32/message_box.h"
#include "services/progress_bar_view.h"
#include "services/progress_dialog_view.h"
#include "services/progress_host.h"
#include "services/progress.h"
#include "services/progress_test_support.h"
#include "services/progress_value.h"
#include "services/user_terminated_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Declared ahead because the dialog refers to the host and the host creates dialogs; PressPause,
// which needs the host's members, is defined after both.
class FakeHost;

// The progress dialog as the monitor sees it, with its buttons.
class FakeDialog : public ProgressDialogView {
  public:
    // The count belongs to the host, so a test can still read it once the dialog is gone.
    FakeDialog(FakeHost& host, ProgressMonitor& monitor, int* alive)
        : host(host), monitor(monitor), alive(alive) {
        ++*alive;
    }
    ~FakeDialog() override { --*alive; }

    void ResetRows() override {
        for (int i = 0; i < 4; ++i) ClearRow(i);
    }
    void SetRowLabel(int row, const char* text) override {
        if (row < 4) labels[row] = text;
    }
    void SetRowSteps(int row, int n) override {
        if (row < 4) steps[row] = n;
    }
    void SetRowPercent(int row, float percent) override {
        // A row past the fourth has no storage, but its ticks are counted, so a test can tell that
        // a fifth task still reports.
        if (row < 4)
            percents[row] = percent;
        else
            ++overflowTicks;
    }
    void ClearRow(int row) override {
        if (row > 3) return;
        labels[row].clear();
        steps[row] = 0;
        // -1 marks a row without a percentage, as distinct from a task standing at 0.
        percents[row] = -1;
    }
    void ShowDialog() override { visible = true; }
    void HideDialog() override {
        // Hiding also ends a pause; otherwise the loop in PressPause would go on with no dialog
        // left to resume it.
        paused = false;
        visible = false;
    }
    void EnableDialog(bool enable) override { enabled = enable; }

    // The buttons. Pause holds the caller inside the pump until resumed.
    void PressQuit() { monitor.OnQuit(); }
    void PressHelp() { monitor.OnHelp(); }
    void PressPause();
    // Only clears the flag: the loop in PressPause sees it when the pump that ran this action
    // returns.
    void PressResume() { paused = false; }

    FakeHost& host;
    ProgressMonitor& monitor;
    int* alive;
    std::string labels[4];
    int steps[4] = {};
    float percents[4] = {-1, -1, -1, -1};
    int overflowTicks = 0;
    bool visible = false;
    bool enabled = true;
    bool paused = false;
};

// Writes each call as one line into a log owned by the host, so the entry made by the destructor
// can be read after the bar is gone.
class FakeBar : public ProgressBarView {
  public:
    FakeBar(ProgressMonitor& monitor, std::vector<std::string>* log) : monitor(monitor), log(log) {}
    ~FakeBar() override { log->push_back("destroyed"); }
    void SetTitle(const char* name) override { log->push_back(std::string("title ") + name); }
    // The fraction is cut off, so tests plot whole numbers: 12.0 is logged as "value 12".
    void AddValue(double v) override { log->push_back("value " + std::to_string(int(v))); }
    void NewSeries() override { log->push_back("series"); }
    void EnableClose() override { log->push_back("closable"); }
    void RequestClose() override { log->push_back("close"); }
    ProgressMonitor& monitor;
    std::vector<std::string>* log;
};

// The windows side with a fake clock: time moves only when the test says,
// and the timer's expiry and scripted user actions are events that take
// effect when the monitor pumps.
class FakeHost : public ProgressHost {
  public:
    void BeginWait() override {
        ++beginWaits;
        waiting = true;
    }
    void EndWait() override {
        ++endWaits;
        waiting = false;
    }
    // Only notes the deadline, in the same fake milliseconds as now; nothing fires before a pump
    // finds it passed. A false return stands for a timer that could not be had.
    bool StartDialogTimer(ProgressMonitor& m, int ms) override {
        if (timerFails) return false;
        timerMonitor = &m;
        deadline = now + ms;
        return true;
    }
    void StopDialogTimer() override { deadline = -1; }
    void PumpMessages() override {
        ++pumps;
        // A deadline of -1 means no timer. It is reset before ShowDialog, so the timer fires once
        // even if showing the dialog leads to another pump.
        if (deadline >= 0 && now >= deadline) {
            deadline = -1;
            timerMonitor->ShowDialog();
        }
        // The action is copied out and erased before it runs, because it may pump again, as
        // PressPause does. Left in the map, it would be run a second time by the inner pump. The
        // loop asks for begin() afresh on each turn, so changes made by the action do no harm.
        while (!events.empty() && events.begin()->first <= now) {
            auto action = events.begin()->second;
            events.erase(events.begin());
            action();
        }
    }
    std::unique_ptr<ProgressDialogView> CreateProgressDialog(ProgressMonitor& m) override {
        ++dialogsMade;
        dialogMadeAt = now;
        auto d = std::make_unique<FakeDialog>(*this, m, &dialogsAlive);
        // The monitor gets the ownership; this plain pointer is for the test's use and dangles
        // once the dialog is deleted, which dialogsAlive tells.
        dialog = d.get();
        return d;
    }
    std::unique_ptr<ProgressBarView> CreateBarGraph(ProgressMonitor& m) override {
        return std::make_unique<FakeBar>(m, &barLog);
    }
    // The host's own address serves as the window handle, which the quit test compares with the
    // owner of the question.
    void* OwnerWindow() override { return this; }
    void ShowHelp(const char* keyword) override { helpKeywords.push_back(keyword); }
    void PostDeferredRequests(ProgressMonitor&) override { ++deferredPosts; }

    // Runs the action at the first pump at or after time t.
    void At(int t, std::function<void()> action) { events.emplace(t, std::move(action)); }

    int now = 0;
    int deadline = -1;
    bool timerFails = false;
    ProgressMonitor* timerMonitor = nullptr;
    bool waiting = false;
    int beginWaits = 0, endWaits = 0, pumps = 0;
    int dialogsMade = 0, dialogsAlive = 0, dialogMadeAt = -1;
    FakeDialog* dialog = nullptr;
    // Ordered by due time; actions due at the same time run in the order they were added.
    std::multimap<int, std::function<void()>> events;
    std::vector<std::string> barLog;
    std::vector<std::string> helpKeywords;
    int deferredPosts = 0;
};

// Runs inside a pump and pumps again itself, moving the clock 10 ms a round so that later events
// come due. Paused at 3500 with a resume at 6000, it makes 250 rounds. A test must script
// something that clears paused, or the loop never ends.
void FakeDialog::PressPause() {
    paused = true;
    while (paused) {
        host.now += 10;
        monitor.PumpMessages();
    }
}

class ProgressTest : public progtest::MonitorFixture<FakeHost> {
  protected:
    // An operation of n steps, each taking ms of the fake clock.
    void Work(Progress& task, int from, int to, int ms) {
        // Both ends are included, and the clock moves before the step, so each step's pump sees
        // the time at which its work is done.
        for (int i = from; i <= to; ++i) {
            host.now += ms;
            task.Step(i);
        }
    }

    // Answers the monitor's questions from a script, so no test waits at a real message box.
    win32::ScopedScriptedMessageBox boxes;
};

TEST_F(ProgressTest, ShortOperationShowsNoDialog) {
    {
        Progress task("Short", 1, 10);
        EXPECT_TRUE(monitor.IsBusy());
        EXPECT_TRUE(host.waiting);
        Work(task, 1, 10, 290);  // 2900 ms
        EXPECT_EQ(task.GetPercent(), 100.0f);
    }
    // The block has destroyed the only task, and with the last task the monitor ends the wait and
    // stops the timer.
    EXPECT_EQ(host.dialogsMade, 0);
    EXPECT_EQ(host.beginWaits, 1);
    EXPECT_EQ(host.endWaits, 1);
    EXPECT_FALSE(host.waiting);
    EXPECT_FALSE(monitor.IsBusy());
    EXPECT_EQ(host.deadline, -1);  // the timer was stopped
    EXPECT_EQ(monitor.TaskCount(), 0);
}

TEST_F(ProgressTest, DialogAppearsAtFirstStepAfterDelayCountedFromFirstTask) {
    {
        Progress outer("Outer", 1, 10);
        Work(outer, 1, 5, 500);         // t = 2500
        // Had this task restarted the delay at 2500, the step at 3100 would be too early to open
        // the dialog.
        Progress inner("Inner", 1, 4);  // does not restart the delay
        host.now += 400;                // t = 2900: no step, no pump, no dialog
        EXPECT_EQ(host.dialogsMade, 0);
        host.now += 200;  // the timer has expired, but only a step dispatches it
        EXPECT_EQ(host.dialogsMade, 0);
        inner.Step(1);
        EXPECT_EQ(host.dialogsMade, 1);
        EXPECT_EQ(host.dialogMadeAt, 3100);
        FakeDialog& d = *host.dialog;
        EXPECT_TRUE(d.visible);
        EXPECT_FALSE(monitor.IsBusy());  // hourglass and capture released for the buttons
        EXPECT_FALSE(host.waiting);
        // The dialog is made long after the tasks began, so it has to be filled from their present
        // state: 5 of 10 steps gives 50, 1 of 4 gives 25.
        EXPECT_EQ(d.labels[0], "Outer");
        EXPECT_EQ(d.labels[1], "Inner");
        EXPECT_EQ(d.steps[0], 10);
        EXPECT_EQ(d.steps[1], 4);
        EXPECT_FLOAT_EQ(d.percents[0], 50);
        EXPECT_FLOAT_EQ(d.percents[1], 25);
        Work(inner, 2, 3, 100);
        EXPECT_FLOAT_EQ(d.percents[1], 75);
    }
    EXPECT_EQ(host.dialogsAlive, 0);  // deleted with the last task
    EXPECT_EQ(host.beginWaits, 1);
    // The wait ended when the dialog appeared; the end of the last task must not end it again, so
    // the count stays at 1.
    EXPECT_EQ(host.endWaits, 1);
}

TEST_F(ProgressTest, QuitMakesTheNextStepOfAnyTaskThrow) {
    boxes->answerString(457, win32::IDYES);
    // A pump serves the timer before the events, so host.dialog is set when this action runs, even
    // if the dialog opens in that same pump.
    host.At(3500, [&] { host.dialog->PressQuit(); });
    int stepsDone = 0;
    bool caught = false;
    try {
        Progress outer("Outer", 1, 100);
        Progress inner("Inner", 1, 100);
        for (int i = 1; i <= 100; ++i) {
            host.now += 500;
            inner.Step(i);
            ++stepsDone;
        }
    } catch (UserTerminatedException&) {
        caught = true;
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(stepsDone, 6);  // the step at 3500 ms pumped the Quit and threw
    ASSERT_EQ(boxes->shown().size(), 1u);
    const auto& question = boxes->shown()[0].request;
    EXPECT_EQ(question.caption, "Quit Operation");
    EXPECT_EQ(question.text, "Do you want to quit this operation and lose its results?");
    EXPECT_EQ(question.flags & win32::MB_TYPEMASK, unsigned(win32::MB_YESNO));
    // The second button of a Yes/No box is No, so pressing Enter by mistake does not lose the
    // results.
    EXPECT_EQ(question.flags & win32::MB_DEFMASK, unsigned(win32::MB_DEFBUTTON2));
    EXPECT_EQ(question.owner, &host);
    // The exception destroyed both tasks on its way out of the try block, which also ends the quit
    // state checked below.
    EXPECT_EQ(monitor.TaskCount(), 0);

    // A new operation starts afresh: it may go on, with a new delay.
    Progress next("Next", 1, 3);
    EXPECT_TRUE(monitor.KeepGoing());
    Work(next, 1, 3, 100);
    EXPECT_EQ(host.dialogsMade, 1);
}

TEST_F(ProgressTest, QuitAnsweredNoGoesOn) {
    boxes->answerString(457, win32::IDNO);
    // With 1 as the fourth argument the dialog is up as soon as the task is built, so a button can
    // be pressed without moving the clock.
    Progress task("Task", 1, 10, 1);
    host.dialog->PressQuit();
    EXPECT_TRUE(host.dialog->enabled);
    EXPECT_TRUE(host.dialog->visible);
    Work(task, 1, 10, 10);
    EXPECT_TRUE(monitor.KeepGoing());
}

TEST_F(ProgressTest, QuitThenStepOfAnotherTaskThrowsToo) {
    boxes->answerString(457, win32::IDYES);
    Progress outer("Outer", 1, 10, 1);
    Progress inner("Inner", 1, 10);
    host.dialog->PressQuit();
    // Answering Yes hides the dialog at once, before any step has thrown.
    EXPECT_FALSE(host.dialog->visible);
    EXPECT_THROW(outer.Step(2), UserTerminatedException);
    EXPECT_TRUE(outer.IsTerminated());
    // The first throw does not use up the quit: while tasks remain, each further step throws, so
    // code that swallows the exception cannot carry on.
    EXPECT_THROW(inner.Step(1), UserTerminatedException);
}

TEST_F(ProgressTest, PauseHoldsTheComputationInsideItsStep) {
    int stepsDone = 0;
    int stepsAtResume = -1;
    host.At(3500, [&] { host.dialog->PressPause(); });
    // Comes due only through the clock that PressPause moves, and runs in a pump nested in the
    // seventh step. That step has not returned, so stepsDone is still 6.
    host.At(6000, [&] {
        stepsAtResume = stepsDone;
        host.dialog->PressResume();
    });
    {
        Progress task("Task", 1, 10);
        for (int i = 1; i <= 10; ++i) {
            host.now += 500;
            task.Step(i);
            if (i == 7) {
                EXPECT_GE(host.now, 6000);  // the step came back after the pause
            }
            ++stepsDone;
        }
    }
    EXPECT_EQ(stepsAtResume, 6);  // nothing ran on while paused
    EXPECT_EQ(stepsDone, 10);
}

TEST_F(ProgressTest, RangesAndSteps) {
    // Bounds given in falling order are swapped, and the current step starts one below the first,
    // here 0.
    Progress backwards("Back", 10, 1, 1);
    EXPECT_EQ(backwards.GetFirstStep(), 1);
    EXPECT_EQ(backwards.GetLastStep(), 10);
    EXPECT_EQ(backwards.GetCurrentStep(), 0);
    backwards.Step(5);
    EXPECT_FLOAT_EQ(backwards.GetPercent(), 50);
    // The percentage is held within 0 to 100: step 15 of 10 gives 100 and step -3 gives 0.
    backwards.Step(15);
    EXPECT_FLOAT_EQ(backwards.GetPercent(), 100);
    backwards.Step(-3);
    EXPECT_FLOAT_EQ(backwards.GetPercent(), 0);
    EXPECT_FLOAT_EQ(host.dialog->percents[0], 0);

    Progress one("One", 1, 1);
    EXPECT_FLOAT_EQ(one.GetPercent(), 0);
    one.Step(1);
    EXPECT_FLOAT_EQ(one.GetPercent(), 100);
    EXPECT_EQ(host.dialog->labels[1], "One");
    EXPECT_EQ(host.dialog->steps[1], 1);

    // Repeating the current step costs nothing: no pump.
    int pumps = host.pumps;
    one.Step(1);
    EXPECT_EQ(host.pumps, pumps);
    monitor.SetPumpMessages(0);
    // A new step, which would pump but for the setting of 0 above.
    one.Step(2);
    EXPECT_EQ(host.pumps, pumps);
    monitor.SetPumpMessages(1);
}

TEST_F(ProgressTest, NestedTasksFillRowsAndOverflow) {
    Progress t0("Zero", 1, 4, 1);
    FakeDialog& d = *host.dialog;
    {
        Progress t1("One", 1, 2);
        Progress t2("Two", 1, 3);
        Progress t3("Three", 1, 5);
        Progress t4("Four", 1, 8);  // a fifth task has no row
        EXPECT_EQ(monitor.TaskCount(), 5);
        EXPECT_EQ(d.labels[3], "Three");
        // Building the tasks may already have counted ticks, so the step is measured against the
        // count just before it.
        int ticks = d.overflowTicks;
        t4.Step(1);
        EXPECT_EQ(d.overflowTicks, ticks + 1);
        // A step of a task that is not the innermost updates that task's own row: third task, row
        // 2, 3 of 3 steps.
        t2.Step(3);
        EXPECT_FLOAT_EQ(d.percents[2], 100);
    }
    EXPECT_EQ(monitor.TaskCount(), 1);
    EXPECT_EQ(d.labels[1], "");  // rows of the ended tasks are cleared
    EXPECT_EQ(d.labels[2], "");
    EXPECT_EQ(d.labels[0], "Zero");
}

TEST_F(ProgressTest, OuterTaskGoingFirstTakesInnerTasksAlong) {
    auto outer = std::make_unique<Progress>("Outer", 1, 5);
    Progress inner("Inner", 1, 5);
    {
        Progress other("Other", 1, 5);  // registered after the outer
        outer.reset();                  // takes inner and other with it
        EXPECT_EQ(monitor.TaskCount(), 0);
        EXPECT_FALSE(monitor.IsBusy());
        // The monitor no longer counts this task, but the task keeps its own range: 2 of 5 steps
        // is 40.
        inner.Step(2);  // still steps, with no row
        EXPECT_FLOAT_EQ(inner.GetPercent(), 40);
    }  // other's removal finds nothing: not a fatal error
    Progress again("Again", 1, 2);
    EXPECT_EQ(monitor.TaskCount(), 1);
    // The monitor was empty, so the new task counts as a first one and begins a second wait.
    EXPECT_EQ(host.beginWaits, 2);
}  // inner leaves last and finds nothing to remove

TEST_F(ProgressTest, DialogAtOnceWhenTheTimerCannotStart) {
    // Must be set before the first task is built, since building it starts the timer.
    host.timerFails = true;
    Progress task("Task", 1, 2);
    EXPECT_EQ(host.dialogsMade, 1);
    EXPECT_FALSE(monitor.IsBusy());
    EXPECT_EQ(host.beginWaits, 1);
    // The wait begins with the task and ends as the dialog opens, both within the constructor.
    EXPECT_EQ(host.endWaits, 1);
    Progress second("Second", 1, 2, 1);  // a dialog is up: no second one
    EXPECT_EQ(host.dialogsMade, 1);
}

TEST_F(ProgressTest, HelpOpensTheKeyword) {
    Progress task("Task", 1, 2, 1);
    host.dialog->PressHelp();
    EXPECT_EQ(host.helpKeywords, (std::vector<std::string>{"Progress Dialog"}));
}

TEST_F(ProgressTest, RequestsOfOtherProgramsWaitForTheOperation) {
    std::vector<std::string> ran;
    // The name is captured by value because a deferred request runs after this call's argument is
    // gone; ran outlives them all and is shared by reference.
    auto request = [&](const std::string& name) { return [&ran, name] { ran.push_back(name); }; };
    monitor.RunOrDefer(request("idle"));
    EXPECT_EQ(ran, (std::vector<std::string>{"idle"}));

    // With 100 ms a step from time 0, these arrive in the pumps of steps 3 and 6.
    host.At(300, [&] { monitor.RunOrDefer(request("OPENPROJECT")); });
    host.At(600, [&] { monitor.RunOrDefer(request("SAVEPROJECT")); });
    {
        Progress task("Task", 1, 10);
        Work(task, 1, 10, 100);
        EXPECT_EQ(ran.size(), 1u);  // none ran inside a step
        EXPECT_EQ(monitor.DeferredCount(), 2);
        EXPECT_EQ(host.deferredPosts, 0);
    }
    EXPECT_EQ(host.deferredPosts, 1);  // the main loop is asked to run them
    // The post only asks for a later run; the test plays the main loop by calling RunDeferred
    // itself.
    EXPECT_EQ(ran.size(), 1u);
    monitor.RunDeferred();
    EXPECT_EQ(ran, (std::vector<std::string>{"idle", "OPENPROJECT", "SAVEPROJECT"}));
    EXPECT_EQ(monitor.DeferredCount(), 0);

    // A request that waits keeps its place behind the earlier ones, and a
    // posted run that meets a new operation leaves them waiting.
    {
        Progress task("Task", 1, 2);
        monitor.RunOrDefer(request("late"));
        monitor.RunDeferred();
        EXPECT_EQ(monitor.DeferredCount(), 1);
    }
    monitor.RunDeferred();
    EXPECT_EQ(ran.back(), "late");
}

TEST_F(ProgressTest, BarGraphOfProgressValues) {
    {
        ProgressValue error("Total Error");
        EXPECT_TRUE(host.barLog.empty());  // no graph before the first value
        EXPECT_EQ(error.Plot(12.0), 1);
        EXPECT_EQ(error.Plot(3.0), 1);
        EXPECT_DOUBLE_EQ(error.GetValue(), 3.0);
        // A second value while the graph exists starts a new series instead of a new graph.
        ProgressValue second("Total Error");
    }
    monitor.CloseBarGraph();
    // The title comes with the first plot, and each of the two values logs "closable" as it is
    // destroyed. There is no "destroyed" entry, as closing only sends the request and the bar
    // lives on.
    EXPECT_EQ(host.barLog, (std::vector<std::string>{"title Total Error", "value 12", "value 3",
                                                     "series", "closable", "closable", "close"}));
    // The graph destroyed by its owner is forgotten, not deleted twice.
    ProgressBarView* bar = monitor.GetBarGraph();
    ASSERT_NE(bar, nullptr);
    // Forgetting must come before the delete, so that the monitor is left with no pointer to a
    // dead bar.
    monitor.ForgetBarGraph(bar);
    EXPECT_EQ(monitor.GetBarGraph(), nullptr);
    delete bar;
}

// A monitor without a host still counts tasks, works out percentages and accepts values, but is
// never busy.
TEST(ProgressWithoutWindows, TasksAreCountedAndStepped) {
    ProgressMonitor headless;
    ProgressMonitor* previous = ProgressMonitor::Install(&headless);
    {
        Progress task("Solve Eqns", 1, 3);
        EXPECT_EQ(headless.TaskCount(), 1);
        EXPECT_FALSE(headless.IsBusy());
        task.Step(2);
        EXPECT_NEAR(task.GetPercent(), 66.67, 0.01);
        ProgressValue value("v");
        EXPECT_EQ(value.Plot(1), 1);
    }
    EXPECT_EQ(headless.TaskCount(), 0);
    // The earlier monitor is put back while headless still exists, so the global one never refers
    // to a dead local.
    ProgressMonitor::Install(previous);
    // The program's own monitor serves when none is installed.
    Progress task("Own", 1, 2);
    EXPECT_EQ(ProgressMonitor::Global().TaskCount(), 1);
}

TEST(ProgressMonitorDeath, NullTaskOrValueIsAnInternalError) {
    ProgressMonitor monitor;
    // The pattern is a regular expression matched against the error output of the dying child
    // process, hence the escaped parentheses.
    EXPECT_DEATH(monitor.AddTask(nullptr, 0), "\\( p \\) file:progress_monitor.cpp");
    EXPECT_DEATH(monitor.PlotValue(nullptr), "\\( p \\) file:progress_monitor.cpp");
}

}  // namespace
