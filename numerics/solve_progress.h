#pragma once

// The progress task of a long elimination: systems of more than 20
// equations report two steps per equation (1 to 2n) under string 17
// ("Solve Eqns"); smaller ones run without a task. The task ends when this
// object goes, on every return and exception.

#include <memory>

class Progress;

class SolveProgress {
  public:
    static constexpr int kMaxQuietEquations = 20;

    explicit SolveProgress(int equations);
    ~SolveProgress();
    SolveProgress(const SolveProgress&) = delete;
    SolveProgress& operator=(const SolveProgress&) = delete;

    // Reports step n; throws UserTerminatedException when the user quit.
    void step(int n) {
        if (task) stepTask(n);
    }

  private:
    void stepTask(int n);

    std::unique_ptr<Progress> task;
};
