#pragma once

// The undo record of an assignment: the previously assigned object (a
// station's photograph, a photograph's station), not owned.

#include "services/change_record.h"

class AssignmentChange : public ChangeRecord {
    VANTREL_CLASS(AssignmentChange)
  public:
    AssignmentChange() = default;
    AssignmentChange(VObject* assigned, VObject* client, UndoMethod undo, ReleaseMethod release,
                     MergeMethod merge)
        : ChangeRecord(client, undo, release, merge), assigned_(assigned) {}
    template <class C>
    AssignmentChange(VObject* assigned, C* client, void (C::*undo)(ChangeRecord*),
                     void (C::*release)(ChangeRecord*),
                     int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), assigned_(assigned) {}

    VObject* GetAssigned() const { return assigned_; }

  private:
    VObject* assigned_ = nullptr;
};

VANTREL_CLASS_RECORD(AssignmentChange);
