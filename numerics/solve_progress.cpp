#include "numerics/solve_progress.h"

#include "resources/resource_ids.h"
#include "services/progress.h"

#include <new>

SolveProgress::SolveProgress(int equations) {
    if (equations <= kMaxQuietEquations) return;
    // Without the task object the elimination simply runs unreported.
    task.reset(new (std::nothrow) Progress(ids::kSolveEquationsTask, 1, 2 * equations, 0));
}

SolveProgress::~SolveProgress() = default;

void SolveProgress::stepTask(int n) {
    task->Step(n);
}
