/*
 * Ties a named value to the monitor that is global at its construction; creation, plots and
 * destruction all go to that same one.
 */
#include "services/progress_value.h"

#include "services/progress_monitor.h"

VANTREL_DEFINE_CLASS(ProgressValue, VObject)

ProgressValue::ProgressValue(const char* name) : name_(name ? name : "") {
    monitor_ = &ProgressMonitor::Global();
    monitor_->OnValueCreated(this);
}

ProgressValue::~ProgressValue() {
    if (monitor_) monitor_->OnValueDestroyed(this);
}

int ProgressValue::Plot(double value) {
    value_ = value;
    return monitor_ ? monitor_->PlotValue(this) : 1;
}
