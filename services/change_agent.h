#pragma once

// The undo agent of one open project. Model objects hand it a change record
// before each edit; the records of one action stay pending until the next
// action commits them. Undo replays the pending records newest first while
// the restoring edits record their own inverse, so a second Undo redoes. The
// agent also keeps the project's modified flag, set by every record.

#include "platform/views/v_object.h"
#include "services/registration.h"

#include <memory>

class ChangeRecord;
class VOrdCollect;

class ChangeAgent : public VObject {
    VANTREL_CLASS(ChangeAgent)
  public:
    ChangeAgent();
    ChangeAgent(const ChangeAgent&) = delete;
    ChangeAgent& operator=(const ChangeAgent&) = delete;
    // Commits what is pending.
    ~ChangeAgent() override;

    // Takes ownership of a new record: absorbed by the newest pending record
    // of the same client when that one's merge says so, else appended. The
    // registration is told when the first record of an action arrives.
    void Record(ChangeRecord* record);
    // Releases and deletes every pending record (oldest first).
    void Commit();
    // Undoes the pending records newest first; the restoring edits become
    // the new pending action.
    void Undo();
    // Nothing is pending: there is nothing to undo.
    bool IsEmpty() const;
    int PendingCount() const;

    bool IsModified() const { return modified_ != 0; }
    // Marks the project modified without recording (edits that cannot be undone).
    void SetModified() { modified_ = 1; }
    // After a successful save.
    void ClearModified() { modified_ = 0; }

    // Observers of the pending list (the Undo command's state); notified
    // with the agent as sender and no notice.
    Registration& GetRegistration() { return registration_; }

  private:
    // How many times a commit releases what its releasing recorded.
    static constexpr int kCommitRounds = 16;
    int modified_ = 0;
    Registration registration_;
    std::unique_ptr<VOrdCollect> pending_;
};

VANTREL_CLASS_RECORD(ChangeAgent);
