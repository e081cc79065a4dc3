/*
 * Gives the three edits of an ordered collection one common sequence: change the list through the
 * base class, hand a CollectionChange to the agent, then notify the registered observers. The
 * agent later releases that record or undoes it by calling back into this collection. Undoing runs
 * the opposite edit through the same public methods, so it is recorded and announced like a user's
 * edit. Removed members live on through their pending records, which pendingRemovals_ counts per
 * member.
 */
#include "services/changable_collection.h"

#include "platform/views/v_archiver.h"
#include "services/check_version.h"
#include "services/change_agent.h"
#include "services/collection_change.h"
#include "services/collection_reg_chng.h"
#include "services/registered_object.h"

VANTREL_DEFINE_CLASS(ChangableCollection, VOrdCollect)

ChangableCollection::ChangableCollection() = default;

ChangableCollection::ChangableCollection(ChangeAgent* agent) : VOrdCollect(10) {
    SetChangeAgent(agent);
}

// Pending records point back to this collection, so they must be committed while it still exists.
ChangableCollection::~ChangableCollection() = default;

void ChangableCollection::RecordChange(int kind, VObject* member, int index) {
    if (!agent_) return;
    // Each count is taken back by one DropRemoval, when the record is undone or released.
    if (kind == CollectionChange::kRemoved) ++pendingRemovals_[member];
    auto* change = new CollectionChange(kind, member, this, &ChangableCollection::UndoChange,
                                        &ChangableCollection::ReleaseChange,
                                        &ChangableCollection::MergeChange);
    // Only removals carry a position; additions keep -1, because undoing one looks for the member
    // itself.
    change->SetIndex(index);
    agent_->Record(change);
}

VObject* ChangableCollection::add(VObject* member) {
    if (!VOrdCollect::add(member)) return member;
    RecordChange(CollectionChange::kAdded, member);
    CollectionRegChng notice(CollectionRegChng::kAdded, member);
    registration_.NotifyChange(this, &notice);
    return member;
}

VObject* ChangableCollection::insertAt(int index, VObject* member) {
    if (!VOrdCollect::insertAt(index, member)) return member;
    RecordChange(CollectionChange::kAdded, member);
    CollectionRegChng notice(CollectionRegChng::kAdded, member);
    registration_.NotifyChange(this, &notice);
    return member;
}

VObject* ChangableCollection::removeSame(VObject* member) {
    // The position has to be read first; after the removal it can no longer be found.
    const int index = indexOfSame(member);
    if (!VOrdCollect::removeSame(member)) return nullptr;
    RecordChange(CollectionChange::kRemoved, member, index);
    CollectionRegChng notice(CollectionRegChng::kRemoved, member);
    registration_.NotifyChange(this, &notice);
    if (!agent_) delete member;
    return member;
}

void ChangableCollection::CopyFrom(const VOrdCollect& other) {
    // Copying from itself would empty the source before the loop reads it.
    if (&other == this) return;
    removeAll();
    for (VObject* member : other) VOrdCollect::add(member);
}

void ChangableCollection::Register(RegisteredObject* observer) {
    if (observer) observer->AddRegistration(&registration_);
}

void ChangableCollection::UndoChange(ChangeRecord* record) {
    auto* change = static_cast<CollectionChange*>(record);
    VObject* member = change->GetMember();
    // An undone record is deleted without being released.
    if (change->GetKind() == CollectionChange::kRemoved) DropRemoval(member);
    const bool tell = client_ && clientCallback_;
    if (tell) (client_->*clientCallback_)(this, member);
    // The inverse edits are recorded again: they are the redo. A removed
    // member goes back where it stood (the records are undone newest
    // first, so every earlier position is restored as it was).
    const int index = change->GetIndex();
    // Removing a (index 0) and then c (index 1) from a, b, c leaves b. Undo takes c first: index 1
    // equals the count, so it is appended; then a is inserted at 0.
    if (change->GetKind() == CollectionChange::kAdded)
        removeSame(member);
    else if (index >= 0 && index < count())
        insertAt(index, member);
    else
        add(member);
    if (tell) (client_->*clientCallback_)(nullptr, member);
}

void ChangableCollection::ReleaseChange(ChangeRecord* record) {
    auto* change = static_cast<CollectionChange*>(record);
    if (change->GetKind() != CollectionChange::kRemoved) return;
    VObject* member = change->GetMember();
    // A member that was put back by a later edit of the same action stays,
    // and one that a later record removes again is that record's to delete.
    if (DropRemoval(member) && indexOfSame(member) < 0) delete member;
}

// A member removed, added and removed again has a count of 2: the first release lowers it to 1 and
// returns false, the second erases the entry and returns true, which lets ReleaseChange delete the
// member.
bool ChangableCollection::DropRemoval(VObject* member) {
    auto it = pendingRemovals_.find(member);
    if (it == pendingRemovals_.end()) return true;
    if (--it->second > 0) return false;
    pendingRemovals_.erase(it);
    return true;
}

int ChangableCollection::MergeChange(ChangeRecord*, ChangeRecord*) {
    // Zero keeps each edit as a record of its own, with its own member and position.
    return 0;
}

void ChangableCollection::putTo(VArchiver& archive) {
    archive.putDouble(1.0);
    VOrdCollect::putTo(archive);
}

void ChangableCollection::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &ChangableCollectionCls, 1.0, 1.0);
    VOrdCollect::getFrom(archive, nullptr, true);
}

void ChangableCollection::getFrom(VArchiver& archive, VObject* context, bool realise) {
    VOrdCollect::getFrom(archive, context, realise);
}
