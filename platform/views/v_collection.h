#pragma once

// The abstract collection of object pointers: the interface shared by the
// ordered collection and the hash set, through which iterators walk them.

#include "platform/views/v_object.h"

class VCollection : public VObject {
    VANTREL_CLASS(VCollection)
  public:
    virtual int count() const = 0;
    virtual VObject* add(VObject* member) = 0;
    // Removes this very member (identity); returns it, null when absent.
    virtual VObject* removeSame(VObject* member) = 0;
    // The first member the probe's isEqual accepts, null when none.
    virtual VObject* find(const VObject* probe) const = 0;
    virtual void removeAll() = 0;
    // Deletes every member, then empties the collection.
    virtual void freeAll() = 0;

    // Iteration over slots: slotCount() slots, slotAt(i) each. An ordered
    // collection's walk ends at the first null member; a set's skips empties.
    virtual int slotCount() const = 0;
    virtual VObject* slotAt(int index) const = 0;
    virtual bool skipsEmptySlots() const { return false; }
};

VANTREL_CLASS_RECORD(VCollection);
