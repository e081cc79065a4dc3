#pragma once

// A named value that a computation plots once per iteration in the
// processing bar graph (for example the total error of each adjustment
// pass). Its name titles the graph.

#include "platform/views/v_object.h"
#include "platform/views/v_string.h"

class ProgressMonitor;

class ProgressValue : public VObject {
    VANTREL_CLASS(ProgressValue)
  public:
    // Not known to the monitor; for the class record only.
    ProgressValue() = default;
    explicit ProgressValue(const char* name);
    ProgressValue(const ProgressValue&) = delete;
    ProgressValue& operator=(const ProgressValue&) = delete;
    ~ProgressValue() override;

    // Stores and plots the value; 0 once the user has quit (the caller may
    // stop).
    int Plot(double value);

    const VString& GetName() const { return name_; }
    double GetValue() const { return value_; }

  private:
    double value_ = 0;
    VString name_;
    ProgressMonitor* monitor_ = nullptr;
};

VANTREL_CLASS_RECORD(ProgressValue);
