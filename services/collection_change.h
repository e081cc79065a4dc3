#pragma once

// The undo record of a changeable collection: a member was added (kind 0)
// or removed (kind 1, with the position it had, so that undo puts it back
// there). While a removal is pending, the record keeps the removed member
// alive; releasing the record deletes it.

#include "services/change_record.h"

class CollectionChange : public ChangeRecord {
    VANTREL_CLASS(CollectionChange)
  public:
    enum Kind { kAdded = 0, kRemoved = 1 };

    CollectionChange() = default;
    CollectionChange(int kind, VObject* member, VObject* client, UndoMethod undo,
                     ReleaseMethod release, MergeMethod merge)
        : ChangeRecord(client, undo, release, merge), kind_(kind), member_(member) {}
    template <class C>
    CollectionChange(int kind, VObject* member, C* client, void (C::*undo)(ChangeRecord*),
                     void (C::*release)(ChangeRecord*),
                     int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), kind_(kind), member_(member) {}

    int GetKind() const { return kind_; }
    VObject* GetMember() const { return member_; }
    // Where a removed member stood; -1 when unknown (undo then appends).
    int GetIndex() const { return index_; }
    void SetIndex(int index) { index_ = index; }

  private:
    int kind_ = kAdded;
    VObject* member_ = nullptr;
    int index_ = -1;
};

VANTREL_CLASS_RECORD(CollectionChange);
