/*
 * Turns the step numbers of a long operation into a percent and reports it to the progress
 * monitor. A task keeps the monitor that was global at its construction and leaves that same one
 * when destroyed.
 */
#include "services/progress.h"

#include "platform/win32/resources.h"
#include "services/progress_monitor.h"
#include "services/user_terminated_exception.h"

#include <string>
#include <utility>

VANTREL_DEFINE_CLASS(Progress, VObject)

Progress::Progress() = default;

Progress::Progress(int nameId, int first, int last, int showNow) {
    std::string name = win32::loadString(nameId);
    if (name.size() > 254) name.resize(254);
    Init(name.c_str(), first, last, showNow);
}

Progress::Progress(const char* name, int first, int last, int showNow) {
    Init(name, first, last, showNow);
}

void Progress::Init(const char* name, int first, int last, int showNow) {
    if (first > last) std::swap(first, last);
    firstStep_ = first;
    lastStep_ = last;
    name_ = name ? name : "";
    terminated_ = 0;
    numSteps_ = last - first + 1;
    stepWidth_ = float(100.0 / numSteps_);
    percent_ = 0;
    // One before the range, so that Step(first) is not taken for a repeat.
    currentStep_ = first - 1;
    monitor_ = &ProgressMonitor::Global();
    // Comes last, because the monitor may read the name and percent at once to fill a dialog row.
    monitor_->AddTask(this, showNow);
}

Progress::~Progress() {
    percent_ = 0;
    if (monitor_) monitor_->RemoveTask(this);
}

void Progress::Step(int n) {
    if (n == currentStep_) return;
    currentStep_ = n;
    // A step counts as done when reported: for 1 to 4 the width is 25, so Step(1) gives 25 and
    // Step(4) gives 100.
    double percent = double(n - firstStep_ + 1) * stepWidth_;
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    percent_ = float(percent);
    if (monitor_ && !monitor_->Update(this)) {
        terminated_ = 1;
        throw UserTerminatedException();
    }
}
