/*
 * Adds a random variable to what ChangeRecord keeps, and passes the client and its callbacks on to
 * that base.
 */
#pragma once

// An undo record holding one random variable; nothing records it yet.

#include "services/change_record.h"
#include "numerics/random_variable.h"

class RandomVarChange : public ChangeRecord {
    VANTREL_CLASS(RandomVarChange)
  public:
    RandomVarChange() = default;
    RandomVarChange(const RandomVariable& variable, VObject* client, UndoMethod undo,
                    ReleaseMethod release, MergeMethod merge)
        : ChangeRecord(client, undo, release, merge), variable_(variable) {}
    // Lets a client pass its own member functions uncast; C must come out the same for the client
    // and the three callbacks.
    template <class C>
    RandomVarChange(const RandomVariable& variable, C* client, void (C::*undo)(ChangeRecord*),
                    void (C::*release)(ChangeRecord*),
                    int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), variable_(variable) {}

  private:
    // A copy made at construction, not a reference to the caller's variable.
    RandomVariable variable_;
};

VANTREL_CLASS_RECORD(RandomVarChange);
