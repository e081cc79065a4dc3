// Processing on the BAL Ladybug problem (49 photographs, 7776 points, 31843
// marks): the audit against the whole processing run, and the processing
// control (reclassification, a-priori deviations, copies, pass decisions)
// against the bundle passes it runs. Prints both ratios at the end; the
// audit should stay under a tenth of the run and the control under 5 % of
// its passes.

#include "model/project.h"
#include "platform/win32/message_box.h"
#include "processing/audit_rating.h"
#include "processing/audit_statistics.h"
#include "processing/bundle.h"
#include "processing/project_variances.h"
#include "processing/testdata/bal_project.h"
#include "projectui/bundle_control.h"
#include "projectui/fake_processing_view.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<Project> Ladybug() {
    return balproject::LoadLadybug();
}

using SilentView = prjtest::FakeProcessingView;

double auditSeconds = 0, runSeconds = 0, passSeconds = 0;

void BM_Audit(benchmark::State& state) {
    std::unique_ptr<Project> project = Ladybug();
    double total = 0;
    long n = 0;
    for (auto _ : state) {
        AuditRating rating;
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(AuditStatistics::RunAudit(*project, rating, nullptr));
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        ++n;
    }
    auditSeconds = total / n;
}

// What Process runs after the dialogs: the working copy, the
// reclassification and the passes with their decisions.
void BM_ProcessingRun(benchmark::State& state) {
    std::unique_ptr<Project> project = Ladybug();
    AuditRating rating;
    const AuditStatistics::UseCounts use = AuditStatistics::RunAudit(*project, rating, nullptr);
    double total = 0;
    long n = 0;
    for (auto _ : state) {
        SilentView view;
        BundleControl control(&view);
        auto t0 = Clock::now();
        control.ClassifyForProcessing(project.get());
        std::unique_ptr<Project> working(project->DeepCopy());
        benchmark::DoNotOptimize(control.RunBundle(working.get(), use.weakPoints, use.goodPoints));
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        ++n;
    }
    runSeconds = total / n;
}

// The passes the control runs on this project, with the same options and
// the same decisions between them, without the control around them.
void BM_PassesAlone(benchmark::State& state) {
    std::unique_ptr<Project> project = Ladybug();
    AuditRating rating;
    const AuditStatistics::UseCounts use = AuditStatistics::RunAudit(*project, rating, nullptr);
    std::unique_ptr<Project> prepared(project->DeepCopy());
    AuditStatistics::ClassifyForProcessing(*prepared);
    BundleControl::PassPlan plan = BundleControl::PlanPasses(use.weakPoints, use.goodPoints, 1.0);
    if (plan.promoteWeak) prepared->PromoteWeakToGood();
    ProjectVariances(4, 0, 0).Load(prepared.get());
    const auto freeNetwork = [](Project* p) { return p->CountKind4Points() >= 3 ? 0 : 1; };
    double total = 0;
    long n = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        Bundle first(prepared.get(), {.freeNetwork = freeNetwork(prepared.get()),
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
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        ++n;
    }
    passSeconds = total / n;
}

BENCHMARK(BM_Audit)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ProcessingRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PassesAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The busy cursor of processing needs the windowing system.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    win32::ScopedMessageBoxBackend quiet(std::make_unique<win32::ScriptedMessageBox>());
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
