/*
 * Runs processing on a project: audit, optional orientation, then the bundle adjustment in one or
 * two passes. Process leads; Audit fills the point counts that PlanPasses later uses to choose the
 * passes, and RunBundle, RunPasses and RunPass hand a solved copy back up until Install gives it
 * to the view. The open project is modified on the way, so snapshots of its use states and
 * deviations are taken first and restored on the ways out that bring no result. The options are
 * members, read only after the audit's dialogs have closed.
 */
#include "projectui/bundle_control.h"

#include "features/object_point.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/consistency_check.h"
#include "model/deviation_snapshot.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_wait_cursor.h"
#include "platform/views/gui/v_window.h"
#include "services/changable_collection.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "processing/audit_statistics.h"
#include "processing/bundle.h"
#include "processing/overall_orientation.h"
#include "processing/project_variances.h"
#include "processing/use_state_snapshot.h"
#include "projectui/audit_summary.h"
#include "projectui/processing_failure.h"
#include "projectui/processing_options.h"
#include "projectui/processing_view.h"
#include "services/assertion.h"
#include "services/change_agent.h"
#include "services/math_exception.h"
#include "services/messages.h"
#include "services/preferences.h"
#include "services/progress.h"
#include "services/progress_value.h"

#include <cmath>
#include <new>

VANTREL_DEFINE_CLASS(BundleControl, VObject)

namespace {
constexpr int kAuditingTask = 2;
constexpr int kAppTitle = 329;
constexpr int kSaveCaption = 340;
constexpr int kSaveQuestion = 341;
constexpr int kSuccess = 343;
constexpr int kAuditFailed = 454;
constexpr int kStationTooFar = 491;
constexpr int kBadFiducials = 527;
constexpr int kTotalError = 937;
constexpr int kBadSize = 9800;
constexpr int kKeepFirstPass = 9801;
constexpr double kLargestStationCoordinate = 1000000.0;
constexpr double kLargestTotalError = 5000.0;
// Passes are numbered from 1, so 0 matches none. The value is shared by all controllers and stays
// until it is set again.
int injectedPassFailure = 0;

// The string's id travels with the request beside its text, so a backend can tell the boxes apart
// without comparing wording.
int Box(unsigned flags, const std::string& caption, int textId) {
    win32::MessageBoxRequest request;
    request.owner = GetMessageOwner();
    request.caption = caption;
    request.text = win32::loadString(textId);
    request.flags = flags;
    request.stringId = textId;
    return win32::messageBoxBackend().show(request);
}

// Control points marked on a photograph in use fix the datum; with fewer
// than three the network is free.
int FreeNetwork(Project* project) {
    return project->CountKind4Points() >= 3 ? 0 : 1;
}

}  // namespace

// Decides from the audit's counts how the adjustment runs. With 40 good and 60 weak points the
// share is just above 60, so the weak ones wait for the second pass; with 39 and 61 it is below 61
// and they are promoted at once. With 15 good points or fewer they are promoted whatever the
// share.
BundleControl::PassPlan BundleControl::PlanPasses(int weakPoints, int goodPoints,
                                                  double tolerance) {
    PassPlan plan;
    plan.tolerance = tolerance;
    // The share is a single-precision 0.6 taken in double: 0.6 x 100 is
    // just above 60.
    const double share = static_cast<double>(0.6f) * static_cast<double>(weakPoints + goodPoints);
    if (!(share > weakPoints) || goodPoints <= 15) {
        plan.promoteWeak = 1;
        // Below 15 good points a single pass must do, so it starts at the tolerance a second pass
        // would have had: 1.0 becomes 0.1. Exactly 15 promotes the weak points but keeps the
        // planned passes.
        if (goodPoints < 15) {
            plan.passes = 1;
            plan.tolerance /= 10.0;
        }
    }
    return plan;
}

void BundleControl::InjectPassFailure(int pass) {
    injectedPassFailure = pass;
}

BundleControl::BundleControl() = default;

BundleControl::BundleControl(ProcessingView* v) : view(v) {}

BundleControl::~BundleControl() = default;

void BundleControl::SetOptions(int o, int all, int global, int self) {
    orientation = o;
    orientAll = all;
    globalOptimization = global;
    selfCalibration = self;
}

void BundleControl::GetOptions(int& o, int& all, int& global, int& self) const {
    o = orientation;
    all = orientAll;
    global = globalOptimization;
    self = selfCalibration;
}

void BundleControl::ShowSuccess() {
    Box(win32::MB_OK, view->ApplicationTitle(), kSuccess);
}

// Constructing the object is all that is needed; nothing is called on it afterwards.
void BundleControl::ShowFailure() {
    ProcessingFailure failure(view->DialogParent());
}

// Puts a finished project in the place of the open one. Callers release their ownership before the
// call, so they must not use or delete the project afterwards.
void BundleControl::Install(Project* project) {
    // The solved stations look at what they photographed: their targets,
    // which the solution leaves at whatever distance they had, go to the
    // depth of their points.
    if (CameraLayout* layout = project->GetCameraLayout())
        if (ChangableCollection* stations = layout->GetStations())
            for (VObject* o : *stations) {
                auto* station = static_cast<CameraStation*>(o);
                if (station && station->IsOriented()) station->AimAtMarkedPoints();
            }
    // The child windows resume only after the new project is installed and its pending changes are
    // committed, so they do not work on a half-made switch.
    view->SuspendChildren();
    view->InstallProject(project);
    if (ChangeAgent* agent = project->GetChangeAgent()) agent->Commit();
    view->ResumeChildren();
    changed = 1;
}

// Returns 0 when the project's size is unusable, the audit fails or is cancelled, a station lies
// too far out or the orientation fails. It returns 1 otherwise, also when the user leaves at the
// save question or the adjustment brings no result; whether the project was altered is told by
// changed.
int BundleControl::Process(Project* project) {
    VANTREL_ASSERT(project && view);
    changed = 0;
    const double size = project->GetApproximateSize();
    // Written as a negation so that NaN is caught too; isfinite then stops infinity.
    if (!(size > 0.0) || !std::isfinite(size)) {
        ShowStringMessage(kBadSize);
        return 0;
    }
    if (view->ProjectModified()) {
        const int answer = Box(win32::MB_YESNOCANCEL | win32::MB_ICONQUESTION,
                               win32::loadString(kSaveCaption), kSaveQuestion);
        if (answer == win32::IDYES) {
            // A save that does not go through ends the run here, before anything has touched the
            // project.
            if (!view->SaveOpenProject()) return 1;
        } else if (answer != win32::IDNO) {
            return 1;
        }
    }

    // Until a solved copy takes the project's place, what the audit did
    // to the use states is undone on every way out.
    const UseStateSnapshot before(*project);
    int good = 0, weak = 0, unused = 0, goodPhotos = 0, weakPhotos = 0, unusedPhotos = 0;
    // No Restore is needed when this returns 0, since Audit puts the use states back itself.
    if (!Audit(project, 1, good, weak, unused, goodPhotos, weakPhotos, unusedPhotos)) return 0;
    if (project->MaxStationCoordinate() > kLargestStationCoordinate) {
        before.Restore();
        ShowStringMessage(kStationTooFar);
        return 0;
    }

    std::unique_ptr<Project> working;
    // The orientation works towards a project of its own, which working owns until it is installed
    // or dropped.
    if (orientation) {
        working.reset(Orient(project));
        if (!working) {
            before.Restore();
            return 0;
        }
    }
    // Without the adjustment the run ends here. An oriented copy replaces the project; with no
    // orientation either, the open project stays, and it counts as changed only if the audit
    // altered a use state.
    if (!globalOptimization) {
        if (working) {
            working->UpdateCylinders(1);
            Install(working.release());
        } else {
            project->UpdateCylinders(1);
            if (before.Changed()) changed = 1;
        }
        ShowSuccess();
        return 1;
    }
    // Without an oriented copy the run goes on the open project itself,
    // where the audit's ray measures are still at hand: every pass works on
    // a copy of its own, and what the run sets on the project is put back
    // when it ends without result.
    Project* run = working ? working.get() : project;
    try {
        // Reclassifies the points and photographs after the audit's counts were taken; the pass
        // plan below still rests on the counts from the audit.
        ClassifyForProcessing(run);
        // RunBundle takes the weak count before the good one, the reverse of Audit. After a
        // success nothing is restored, as the solved copy has already taken the project's place.
        if (!RunBundle(run, weak, good)) before.Restore();
    } catch (...) {
        before.Restore();
        throw;
    }
    return 1;
}

// Checks the project, rates it and asks the user. With processing set, the options dialog follows
// a summary that was not cancelled, and either dialog can stop the run. The counts are filled only
// once the statistics are complete, so a caller may use them only when this returns 1.
int BundleControl::Audit(Project* project, int processing, int& goodPoints, int& weakPoints,
                         int& unusedPoints, int& goodPhotos, int& weakPhotos, int& unusedPhotos) {
    if (!project) return 0;
    ConsistencyCheck check(GetMessageOwner(), project);
    if (!check.CheckAndRepair()) return 0;
    if (const int notReady = project->CountFiducialPhotosNotReady())
        ShowStringMessage(kBadFiducials, notReady);

    // Taken after the repair, so a cancelled audit undoes its own classification only.
    const UseStateSnapshot before(*project);
    auto progress = std::make_unique<Progress>(kAuditingTask, 1, 7, 0);
    auto summary =
        std::make_unique<AuditSummary>(view ? view->DialogParent() : nullptr, processing);
    VANTREL_ASSERT(summary && progress);
    // Starts as cancelled so that every exception caught below takes the same way out as a refusal
    // and restores the use states.
    int cancelled = 1;
    // CMemoryException derives from CException, so its handler has to stand before the general
    // one, which stays silent.
    try {
        const AuditStatistics::UseCounts use =
            AuditStatistics::RunAudit(*project, *summary, progress.get());
        goodPoints = use.goodPoints;
        weakPoints = use.weakPoints;
        unusedPoints = use.unusedPoints;
        goodPhotos = use.goodPhotos;
        weakPhotos = use.weakPhotos;
        unusedPhotos = use.unusedPhotos;
        // The progress display goes away before the modal summary opens.
        progress.reset();
        summary->Finish();
        cancelled = summary->IsCancelled();
        if (!cancelled && processing) {
            // The dialog gets this controller, whose options Process reads after Audit returns.
            // Its answer is read straight after construction.
            ProcessingOptions options(view ? view->DialogParent() : nullptr, this, project);
            cancelled = options.IsCancelled();
        }
    } catch (const CMemoryException&) {
        ShowLowMemoryCorruption();
    } catch (const std::bad_alloc&) {
        ShowLowMemoryCorruption();
    } catch (const MathException&) {
        ShowStringMessage(kAuditFailed);
    } catch (const CException&) {
        // The user's Quit in the progress dialog: nothing to say.
    }
    // A cancelled audit leaves the project as it found it.
    if (cancelled) before.Restore();
    return cancelled ? 0 : 1;
}

// Returns a new project that the caller owns, or null after the failure has been shown, so the
// caller need not report it again.
Project* BundleControl::Orient(Project* project) {
    OverallOrientation orient(project, orientAll);
    if (orient.Run()) {
        auto* oriented = static_cast<Project*>(orient.GetResult());
        VANTREL_ASSERT(oriented);
        return oriented;
    }
    ShowFailure();
    return nullptr;
}

// Must run before RunBundle. On the open project its changes are temporary: Process restores them
// when the run ends without result.
void BundleControl::ClassifyForProcessing(Project* project) {
    AuditStatistics::ClassifyForProcessing(*project);
    // A photograph whose station was never oriented (one to use without
    // adjusting that the orientation leaves alone, or one that cannot be
    // processed) gives the adjustment no start: it takes no part.
    for (VObject* o : *project->GetPhotoCollection()->GetPhotographs()) {
        auto* photo = static_cast<Photograph*>(o);
        if (photo && (!photo->GetCameraStation() || !photo->GetCameraStation()->IsOriented()))
            photo->SetOrientationState(Photograph::kNotOriented);
    }
}

// Runs one adjustment and returns its project, owned by the caller. A project may come back even
// though solved is 0, so callers test both.
Project* BundleControl::RunPass(Project* project, int self, int freeNetwork, int iterations,
                                double tolerance, int passes, int pass, int& solved) {
    Bundle bundle(project, {.selfCalibration = self,
                            .freeNetwork = freeNetwork,
                            .iterations = iterations,
                            .tolerance = tolerance,
                            .passes = passes,
                            .pass = pass});
    bundle.SetProgressCallback(this, &BundleControl::OnIteration);
    solved = bundle.Run();
    if (pass == injectedPassFailure) solved = 0;
    // Dropped after each pass, so the next one opens a fresh display at its first iteration.
    totalErrorValue.reset();
    return static_cast<Project*>(bundle.GetResult());
}

// The first pass never self-calibrates. If it succeeds and a second is planned, that one starts
// from the first one's result, with all weak points promoted and a tenth of the tolerance: 1.0,
// then 0.1 by default.
Project* BundleControl::RunPasses(Project* project, int weakPoints, int goodPoints, int& solved) {
    const Preferences& prefs = Preferences::Global();
    const int iterations = prefs.GetInt("Iterations", 15, "Process");
    const int selfCalibGoodPoints = prefs.GetInt("SelfCalibGoodPoints", 25, "Process");
    PassPlan plan = PlanPasses(weakPoints, goodPoints, prefs.GetReal("Tolerance", 1.0, "Process"));
    if (plan.promoteWeak) project->PromoteWeakToGood();
    {
        VWaitCursor busy;
        ProjectVariances(4, 0, 0).Load(project);
    }

    std::unique_ptr<Project> result(RunPass(project, 0, FreeNetwork(project), iterations,
                                            plan.tolerance, plan.passes, 1, solved));
    if (plan.passes > 1 && solved && result) {
        int fewest = 0, most = 0, average = 0;
        result->GoodPointsPerPhoto(fewest, most, average);
        // The poorest photograph decides: with the default of 25, a single one with 24 good points
        // turns self-calibration off. The points are counted before the promotion below, so weak
        // ones that were held back do not help to reach the limit.
        const int self = fewest >= selfCalibGoodPoints && selfCalibration ? 1 : 0;
        if (!plan.promoteWeak) result->PromoteWeakToGood();
        {
            VWaitCursor busy;
            // Has to follow the choice of self, which selects the first argument, and the
            // promotion.
            ProjectVariances(self ? 2 : 4, 0, 0).Load(result.get());
        }
        plan.tolerance /= 10.0;
        int secondSolved = 0;
        // The second pass reads the first one's project, so result must stay alive until it is
        // done and is replaced only on success.
        std::unique_ptr<Project> second(RunPass(result.get(), self, FreeNetwork(result.get()),
                                                iterations, plan.tolerance, plan.passes, 2,
                                                secondSolved));
        if (secondSolved && second) {
            result = std::move(second);
        } else {
            // The first pass's solution is worth keeping when the user
            // wants it.
            solved = Box(win32::MB_YESNO | win32::MB_ICONQUESTION, win32::loadString(kAppTitle),
                         kKeepFirstPass) == win32::IDYES;
        }
    }
    return result.release();
}

// Owns the solution between the passes and the view. A missing solution and an exception both
// restore the deviations, but only the first is reported here; the exception goes on to Process,
// which restores the use states.
int BundleControl::RunBundle(Project* project, int weakPoints, int goodPoints) {
    const DeviationSnapshot deviations(*project);
    int solved = 0;
    std::unique_ptr<Project> result;
    try {
        result.reset(RunPasses(project, weakPoints, goodPoints, solved));
    } catch (...) {
        // Whatever a pass throws, the project keeps its deviations.
        deviations.Restore();
        throw;
    }
    if (!solved || !result) {
        result.reset();
        deviations.Restore();
        ShowFailure();
        return 0;
    }
    ShowSuccess();
    Install(result.release());
    return 1;
}

// Called by the bundle during a pass. The display is made on the first call, so a pass that never
// iterates shows none. The result is 0 once the total error exceeds 5000; exactly 5000 still gives
// 1.
int BundleControl::OnIteration(int /*iteration*/, double totalError) {
    if (!totalErrorValue)
        totalErrorValue = std::make_unique<ProgressValue>(win32::loadString(kTotalError).c_str());
    totalErrorValue->Plot(totalError);
    return totalError > kLargestTotalError ? 0 : 1;
}
