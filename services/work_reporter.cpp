#include "services/work_reporter.h"

#include "services/messages.h"

#include <vector>

namespace {

class PlainReporter final : public WorkReporter {
  public:
    void BeginBusy() override {}
    void EndBusy() override {}
    void ShowMessage(int id) override { ShowStringMessage(id); }
};

PlainReporter gPlain;
WorkReporter* gInstalled = nullptr;

// The open batches and the failure ids reported inside them, in order.
int gBatchDepth = 0;
std::vector<int> gBatchFailures;

}  // namespace

WorkReporter::~WorkReporter() = default;

WorkReporter& WorkReporter::Current() {
    return gInstalled ? *gInstalled : gPlain;
}

WorkReporter* WorkReporter::Install(WorkReporter* reporter) {
    WorkReporter* previous = gInstalled;
    gInstalled = reporter;
    return previous;
}

void WorkReporter::Failure(int id) {
    if (gBatchDepth == 0) {
        Current().ShowMessage(id);
        return;
    }
    for (int seen : gBatchFailures)
        if (seen == id) return;
    gBatchFailures.push_back(id);
}

WorkReporter::Batch::Batch() {
    if (gBatchDepth++ == 0) gBatchFailures.clear();
}

WorkReporter::Batch::~Batch() {
    if (--gBatchDepth > 0) return;
    // Taken first: a message box may run code that opens a batch of its own.
    std::vector<int> failures;
    failures.swap(gBatchFailures);
    for (int id : failures) Current().ShowMessage(id);
}
