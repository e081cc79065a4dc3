// Processing on the BAL Ladybug problem (49 photographs, 7776 points, 31843
// marks): the audit against the whole processing run, and the processing
// control (reclassification, a-priori deviations and their snapshots, pass
// decisions) against the bundle passes it runs. Prints both ratios at the
// end; the audit should stay under a tenth of the run and the control under
// 5 % of its passes; and Process on the project from its marks alone. The
// machine is shared: each side counts its fastest run, the one least
// disturbed by others.

#include "bench/own_settings.h"
#include "model/project.h"
#include "platform/win32/message_box.h"
#include "processing/audit_rating.h"
#include "processing/audit_statistics.h"
#include "processing/bundle.h"
#include "processing/project_variances.h"
#include "processing/testdata/bal_project.h"
#include "processing/testdata/ladybug.h"
#include "projectui/bundle_control.h"
#include "projectui/fake_processing_view.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// The thread's processor time: with more runnable work than cores on the
// machine, wall time measures the neighbours as much as the work.
double Seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::unique_ptr<Project> Ladybug() {
    return bal_project::LoadLadybug();
}

using SilentView = project_test::FakeProcessingView;

double auditSeconds = 0;
double runSeconds = 0, passSeconds = 0;

double Fastest(double fastest, double seconds) {
    return fastest > 0 && fastest < seconds ? fastest : seconds;
}

void BM_Audit(benchmark::State& state) {
    std::unique_ptr<Project> project = Ladybug();
    double fastest = 0;
    for (auto _ : state) {
        AuditRating rating;
        const double t0 = Seconds();
        benchmark::DoNotOptimize(AuditStatistics::RunAudit(*project, rating, nullptr));
        fastest = Fastest(fastest, Seconds() - t0);
    }
    auditSeconds = fastest;
}

// What Process runs after the dialogs on a project whose stations need no
// orientation: the reclassification and the passes with their decisions,
// on the open project itself, freshly audited as Process finds it.
double ProcessingRun(const Project& loaded) {
    std::unique_ptr<Project> project(loaded.DeepCopy());
    AuditRating rating;
    const AuditStatistics::UseCounts use = AuditStatistics::RunAudit(*project, rating, nullptr);
    SilentView view;
    BundleControl control(&view);
    const double start = Seconds();
    control.ClassifyForProcessing(project.get());
    benchmark::DoNotOptimize(control.RunBundle(project.get(), use.weakPoints, use.goodPoints));
    return Seconds() - start;
}

// The passes the control runs on this project, with the same options and
// the same decisions between them, without the control around them.
double PassesAlone(Project* prepared, const BundleControl::PassPlan& plan) {
    const auto freeNetwork = [](Project* p) { return p->CountKind4Points() >= 3 ? 0 : 1; };
    const double start = Seconds();
    Bundle first(prepared, {.freeNetwork = freeNetwork(prepared),
                            .iterations = 15,
                            .tolerance = plan.tolerance,
                            .passes = plan.passes,
                            .pass = 1});
    first.Run();
    std::unique_ptr<Project> result(static_cast<Project*>(first.GetResult()));
    if (plan.passes > 1 && result) {
        int fewest = 0, most = 0, average = 0;
        result->GoodPointsPerPhoto(fewest, most, average);
        const int self = fewest >= 25 ? 1 : 0;
        if (!plan.promoteWeak) result->PromoteWeakToGood();
        ProjectVariances(self ? 2 : 4, 0, 0).Load(result.get());
        Bundle second(result.get(), {.selfCalibration = self,
                                     .freeNetwork = freeNetwork(result.get()),
                                     .iterations = 15,
                                     .tolerance = plan.tolerance / 10.0,
                                     .passes = plan.passes,
                                     .pass = 2});
        second.Run();
        std::unique_ptr<Project> last(static_cast<Project*>(second.GetResult()));
    }
    return Seconds() - start;
}

// The two sides in turns, the first of each pair alternating, so that both
// meet the same load from the rest of the machine.
void BM_ControlAgainstPasses(benchmark::State& state) {
    std::unique_ptr<Project> loaded = Ladybug();
    std::unique_ptr<Project> prepared(loaded->DeepCopy());
    AuditRating rating;
    const AuditStatistics::UseCounts use = AuditStatistics::RunAudit(*prepared, rating, nullptr);
    AuditStatistics::ClassifyForProcessing(*prepared);
    const BundleControl::PassPlan plan =
        BundleControl::PlanPasses(use.weakPoints, use.goodPoints, 1.0);
    if (plan.promoteWeak) prepared->PromoteWeakToGood();
    ProjectVariances(4, 0, 0).Load(prepared.get());
    double run = 0, passes = 0;
    long n = 0;
    for (auto _ : state) {
        if (n++ % 2) {
            passes = Fastest(passes, PassesAlone(prepared.get(), plan));
            run = Fastest(run, ProcessingRun(*loaded));
        } else {
            run = Fastest(run, ProcessingRun(*loaded));
            passes = Fastest(passes, PassesAlone(prepared.get(), plan));
        }
    }
    runSeconds = run;
    passSeconds = passes;
    state.counters["run_ms"] = 1000 * run;
    state.counters["passes_ms"] = 1000 * passes;
}

// What a person gets from Process on the project with every station
// cleared: the overall orientation, the audit and its reclassification and
// the passes, as the control runs them after the dialogs; the pixel RMS of
// the solution it installs.
void BM_ProcessFromMarks(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<Project> project = ladybug::Load(true);
        ladybug::ClearStations(project.get());
        SilentView view;
        BundleControl control(&view);
        const double start = Seconds();
        // The audit goes first, on the project as the person opened it.
        AuditRating rating;
        const AuditStatistics::UseCounts use = AuditStatistics::RunAudit(*project, rating, nullptr);
        std::unique_ptr<Project> oriented(control.Orient(project.get()));
        int solved = 0;
        if (oriented) {
            control.ClassifyForProcessing(oriented.get());
            solved = control.RunBundle(oriented.get(), use.weakPoints, use.goodPoints);
        }
        state.counters["seconds"] = Seconds() - start;
        state.counters["ok"] = solved;
        state.counters["rms"] = solved && view.project ? ladybug::PixelRms(view.project.get()) : 0;
    }
}

BENCHMARK(BM_ProcessFromMarks)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Audit)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ControlAgainstPasses)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    // The busy cursor of processing needs the windowing system.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    win32::ScopedMessageBoxBackend quiet(std::make_unique<win32::ScriptedMessageBox>());
    bench::UseOwnSettings("processing-bench");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (runSeconds > 0 && passSeconds > 0) {
        std::printf("audit / (audit + run): %.3f (target below 0.1)\n",
                    auditSeconds / (auditSeconds + runSeconds));
        std::printf("control overhead: %.1f %% of the passes (target at most 5 %%)\n",
                    100.0 * (runSeconds - passSeconds) / passSeconds);
    }
    return 0;
}
