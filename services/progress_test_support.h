#pragma once

// Tests that run code under a progress monitor: a fixture that installs a
// monitor bound to a host for each test and puts the one before back, and a
// host without windows that records what the running task reports.
//
//   TEST_F(progtest::MonitorTest, QuitStops) {
//       host.quitAt = 10;                // Quit when the task reaches step 10
//       RunSomething();
//       EXPECT_EQ(host.steps.back(), 10);
//   }
//
// Test-only: include it from *_test.cpp files alone.

#include "services/progress_bar_view.h"
#include "services/progress_dialog_view.h"
#include "services/progress_host.h"
#include "services/progress_monitor.h"
#include "services/progress.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace progtest {

// The monitor's windows side reduced to a recorder: it counts busy periods
// and pumps, notes the running task's name, step and step count at every
// pump, runs onPump, and presses Quit at a pump or at a step when asked.
class RecordingHost : public ProgressHost {
  public:
    void BeginWait() override { ++busyPeriods; }
    void EndWait() override {}
    bool StartDialogTimer(ProgressMonitor&, int) override { return true; }
    void StopDialogTimer() override {}
    void PumpMessages() override {
        ++pumps;
        Progress* task = monitor && monitor->TaskCount() > 0
                             ? monitor->TaskAt(monitor->TaskCount() - 1)
                             : nullptr;
        if (task) {
            names.push_back(task->GetName().gs());
            steps.push_back(task->GetCurrentStep());
            numSteps = task->GetNumSteps();
        }
        if (onPump) onPump();
        const bool quit = (quitAtPump && pumps == quitAtPump) ||
                          (quitAt && task && task->GetCurrentStep() == quitAt);
        if (quit && monitor) monitor->OnQuit();
    }
    std::unique_ptr<ProgressDialogView> CreateProgressDialog(ProgressMonitor&) override {
        return nullptr;
    }
    std::unique_ptr<ProgressBarView> CreateBarGraph(ProgressMonitor&) override { return nullptr; }
    void* OwnerWindow() override { return nullptr; }
    void ShowHelp(const char*) override {}
    void PostDeferredRequests(ProgressMonitor&) override {}

    ProgressMonitor* monitor = nullptr;  // set by the fixture
    int busyPeriods = 0;
    int pumps = 0;
    std::vector<std::string> names;
    std::vector<int> steps;
    int numSteps = 0;
    int quitAtPump = 0;  // 0: never
    int quitAt = 0;      // a step of the running task; 0: never
    std::function<void()> onPump;
};

// Installs `monitor`, bound to `host`, for the length of each test. A host
// with a `monitor` member is told which monitor it serves.
template <class Host>
class MonitorFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        if constexpr (requires { host.monitor = &monitor; }) host.monitor = &monitor;
        monitor.SetAppView(&host);
        previous = ProgressMonitor::Install(&monitor);
    }
    void TearDown() override { ProgressMonitor::Install(previous); }

    Host host;
    ProgressMonitor monitor;
    ProgressMonitor* previous = nullptr;
};

using MonitorTest = MonitorFixture<RecordingHost>;

}  // namespace progtest
