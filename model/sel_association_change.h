/*
 * Keeps one object pointer next to the client and callbacks that ChangeRecord handles. The pointer
 * is set at construction, never changed or deleted here, and read back through GetAssociation.
 */
#pragma once

// The undo record of a surface point's previous surface-element
// association (not owned).

#include "services/change_record.h"

class SELAssociationChange : public ChangeRecord {
    VANTREL_CLASS(SELAssociationChange)
  public:
    SELAssociationChange() = default;
    SELAssociationChange(VObject* association, VObject* client, UndoMethod undo,
                         ReleaseMethod release, MergeMethod merge)
        : ChangeRecord(client, undo, release, merge), association_(association) {}
    // Client and callbacks share the class C, so callers can pass their own member functions
    // without casting them to the general method types.
    template <class C>
    SELAssociationChange(VObject* association, C* client, void (C::*undo)(ChangeRecord*),
                         void (C::*release)(ChangeRecord*),
                         int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), association_(association) {}

    VObject* GetAssociation() const { return association_; }

  private:
    VObject* association_ = nullptr;
};

VANTREL_CLASS_RECORD(SELAssociationChange);
