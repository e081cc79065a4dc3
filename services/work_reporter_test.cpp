/*
 * Checks through a recording reporter that failures in nested batches are held back and told once
 * each, and that busy calls come in pairs. The reporter is global, so each test installs its own
 * for a scope.
 */
#include "services/work_reporter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Recorder : public WorkReporter {
  public:
    // The reporter replaced here is put back by the destructor, so recorders must end in the
    // reverse order of their creation.
    Recorder() : previous(Install(this)) {}
    ~Recorder() override { Install(previous); }
    void BeginBusy() override { ++depth; }
    void EndBusy() override { --depth; }
    void ShowMessage(int id) override { shown.push_back(id); }

    WorkReporter* previous;
    int depth = 0;
    std::vector<int> shown;
};

}  // namespace

TEST(WorkReporter, BatchesTellEachFailureOnceAtTheOutermostEnd) {
    Recorder r;
    WorkReporter::Failure(887);
    EXPECT_EQ(r.shown, std::vector<int>({887})) << "outside a batch: at once";
    {
        WorkReporter::Batch outer;
        {
            WorkReporter::Batch inner;
            WorkReporter::Failure(887);
            WorkReporter::Failure(566);
        }
        WorkReporter::Failure(887);
        EXPECT_EQ(r.shown.size(), 1u) << "nothing until the outermost batch ends";
    }
    // The first 887 was told before the batch. The three reports inside it leave 887 and 566, in
    // the order first reported.
    EXPECT_EQ(r.shown, std::vector<int>({887, 887, 566}));
    { WorkReporter::Batch empty; }
    EXPECT_EQ(r.shown.size(), 3u);
}

TEST(WorkReporter, BusyStateBalancesAndUninstallingRestoresThePrevious) {
    WorkReporter* before = &WorkReporter::Current();
    {
        Recorder r;
        EXPECT_EQ(&WorkReporter::Current(), &r);
        {
            WorkReporter::Busy busy;
            EXPECT_EQ(r.depth, 1);
        }
        EXPECT_EQ(r.depth, 0);
    }
    EXPECT_EQ(&WorkReporter::Current(), before);
}
