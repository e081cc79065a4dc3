#pragma once

// The Process and Audit commands: the save prompt, the consistency check,
// the audit with its summary and the Processing Steps, the station check,
// the overall orientation, the silent reclassification and one or two
// bundle-adjustment passes. The orientation and every pass work on copies
// of their own, and what the control sets on the open project (use states,
// a-priori deviations) is put back unless a solved copy takes its place, so
// a run that fails or is cancelled leaves the open project exactly as it
// was.

#include "platform/views/v_object.h"

#include <memory>

class ProcessingView;
class ProgressValue;
class Project;

class BundleControl : public VObject {
    VANTREL_CLASS(BundleControl)

  public:
    // The decision on the passes from the audit's counts.
    struct PassPlan {
        int promoteWeak = 0;
        int passes = 2;
        double tolerance = 1.0;
    };
    static PassPlan PlanPasses(int weakPoints, int goodPoints, double tolerance);

    BundleControl();
    explicit BundleControl(ProcessingView* view);
    BundleControl(const BundleControl&) = delete;
    BundleControl& operator=(const BundleControl&) = delete;
    ~BundleControl() override;

    // The Process command on the open project. 0 when the audit failed or
    // was cancelled, processing was refused or the orientation failed; 1
    // otherwise.
    int Process(Project* project);
    // The audit: 1 when it ran and the user went on. processing 1: the
    // Processing Steps follow the summary. The counts are written when the
    // statistics ran to their end. A cancelled audit puts the use states
    // back as they were.
    int Audit(Project* project, int processing, int& goodPoints, int& weakPoints, int& unusedPoints,
              int& goodPhotos, int& weakPhotos, int& unusedPhotos);

    void SetOptions(int orientation, int orientAll, int globalOptimization, int selfCalibration);
    void GetOptions(int& orientation, int& orientAll, int& globalOptimization,
                    int& selfCalibration) const;

    // The overall orientation of the project: on success the oriented copy
    // (the caller owns it), else null after the failure dialog.
    Project* Orient(Project* project);
    void ClassifyForProcessing(Project* project);
    // The adjustment passes on the project (the open one or an oriented
    // copy); a solved result becomes the open project, 1 when it did. A run
    // without one puts the project's deviations back; its use states
    // (promotions included) are the caller's to put back, as Process does.
    int RunBundle(Project* project, int weakPoints, int goodPoints);
    // After each iteration: plots the total error; 0 (stop) above 5000.
    int OnIteration(int iteration, double totalError);

    // Whether the last Process changed the open project (replaced it or
    // changed its use states).
    int ChangedProject() const { return changed; }

    // Tests: passes numbered `pass` fail (0: none).
    static void InjectPassFailure(int pass);

  private:
    // One bundle pass; its result project (possibly null) to the caller.
    Project* RunPass(Project* project, int selfCalibration, int freeNetwork, int iterations,
                     double tolerance, int passes, int pass, int& solved);
    // The passes with their decisions; the result (possibly null) to the
    // caller, solved set when it is the solution.
    Project* RunPasses(Project* project, int weakPoints, int goodPoints, int& solved);
    void Install(Project* project);
    void ShowSuccess();
    void ShowFailure();

    ProcessingView* view = nullptr;
    std::unique_ptr<ProgressValue> totalErrorValue;
    int orientation = 1;
    int orientAll = 0;
    int globalOptimization = 1;
    int selfCalibration = 1;
    int changed = 0;
};

VANTREL_CLASS_RECORD(BundleControl);
