#pragma once

// One stage of a long operation, stepped by the operation. A task is a local
// object of the operation: it registers with the progress monitor when
// constructed and leaves it when destroyed, also while a quit unwinds the
// stack. Each step lets the monitor show the advance and dispatch waiting
// events, and throws UserTerminatedException once the user has quit.

#include "platform/views/v_object.h"
#include "platform/views/v_string.h"

class ProgressMonitor;

class Progress : public VObject {
    VANTREL_CLASS(Progress)
  public:
    // Not registered; for the class record only.
    Progress();
    // The name from the string table (at most 254 characters). A range given
    // backwards is swapped. With showNow the dialog appears at once instead
    // of after the monitor's delay.
    Progress(int nameId, int first, int last, int showNow = 0);
    Progress(const char* name, int first, int last, int showNow = 0);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress() override;

    // Reports step n (any number; the percent is held within 0 to 100). A
    // repeat of the current step does nothing at all.
    void Step(int n);

    const VString& GetName() const { return name_; }
    float GetPercent() const { return percent_; }
    int GetNumSteps() const { return numSteps_; }
    int GetCurrentStep() const { return currentStep_; }
    int GetFirstStep() const { return firstStep_; }
    int GetLastStep() const { return lastStep_; }
    bool IsTerminated() const { return terminated_ != 0; }

  private:
    void Init(const char* name, int first, int last, int showNow);

    int numSteps_ = 0;
    int terminated_ = 0;
    float stepWidth_ = 0;
    float percent_ = 0;
    int currentStep_ = 0;
    int lastStep_ = 0;
    int firstStep_ = 0;
    VString name_;
    ProgressMonitor* monitor_ = nullptr;  // the monitor it registered with
};

VANTREL_CLASS_RECORD(Progress);
