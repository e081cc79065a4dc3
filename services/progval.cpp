/*
 * Reports a value's creation, plots and end to one monitor; without a monitor, Plot stores the
 * value and returns 1.
 */
#include "services/progval.h"

#include "services/progmon.h"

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
