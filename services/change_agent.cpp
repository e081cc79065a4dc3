#include "services/change_agent.h"

#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/change_record.h"

#include <vector>

VANTREL_DEFINE_CLASS(ChangeAgent, VObject)

namespace {

// Takes the records out of the list, so that records made while they are
// released or undone start a list of their own.
std::vector<std::unique_ptr<ChangeRecord>> takeAll(VOrdCollect& list) {
    std::vector<std::unique_ptr<ChangeRecord>> records;
    records.reserve(std::size_t(list.count()));
    for (VObject* member : list) records.emplace_back(static_cast<ChangeRecord*>(member));
    list.removeAll();
    return records;
}

}  // namespace

ChangeAgent::ChangeAgent() = default;

ChangeAgent::~ChangeAgent() {
    Commit();
}

void ChangeAgent::Record(ChangeRecord* record) {
    VANTREL_ASSERT(record);
    modified_ = 1;
    if (!pending_) pending_ = std::make_unique<VOrdCollect>();
    for (int i = pending_->count() - 1; i >= 0; --i) {
        auto* pending = static_cast<ChangeRecord*>(pending_->idAt(i));
        if (pending->GetClient() != record->GetClient()) continue;
        if (record->Merge(pending)) {
            // The pending record saved the older state; it stays.
            record->Release();
            delete record;
            return;
        }
        break;
    }
    pending_->add(record);
    if (pending_->count() == 1) registration_.Notify(this);
}

void ChangeAgent::Commit() {
    if (!pending_) return;
    // Releasing a record deletes what it held, and what goes may record
    // edits of its own (a removed photograph takes the points that stood on
    // it alone): they belong to the action committed, never to the next.
    for (int round = 0; round < kCommitRounds && pending_->count() > 0; ++round) {
        std::vector<std::unique_ptr<ChangeRecord>> records = takeAll(*pending_);
        for (auto& record : records) record->Release();
        records.clear();
    }
    registration_.Notify(this);
}

void ChangeAgent::Undo() {
    if (!pending_) return;
    // The records are deleted without being released.
    std::vector<std::unique_ptr<ChangeRecord>> records = takeAll(*pending_);
    for (auto it = records.rbegin(); it != records.rend(); ++it) (*it)->Undo();
    records.clear();
    registration_.Notify(this);
}

bool ChangeAgent::IsEmpty() const {
    return !pending_ || pending_->count() == 0;
}

int ChangeAgent::PendingCount() const {
    return pending_ ? pending_->count() : 0;
}
