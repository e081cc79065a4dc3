#pragma once

// What convergence mode 3 of the least-squares solver carries from one solve
// to the next: the correction norm of the last failed convergence test. A run
// of solves that belong together (a bundle adjustment, a series of fits) owns
// one and hands it to each solver; solvers given none share the one of their
// thread, so solves on two threads never meet.

class NLSConRun {
  public:
    double Mode3Norm() const { return mode3Norm_; }
    void SetMode3Norm(double norm) { mode3Norm_ = norm; }

    // The run of the calling thread's solves that name no run of their own.
    static NLSConRun& OfThisThread() {
        thread_local NLSConRun run;
        return run;
    }

  private:
    double mode3Norm_ = 0.0;
};
