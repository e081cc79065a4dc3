#pragma once

#include "platform/views/v_object.h"

class VOrdCollect;

// Walks the members of a collection that are selected.
class SelectionIterator : public VObject {
    VANTREL_CLASS(SelectionIterator)
  public:
    // Without a collection Next gives null until Reset.
    SelectionIterator() = default;
    explicit SelectionIterator(const VOrdCollect* collection) : collection(collection) {}
    explicit SelectionIterator(const VOrdCollect& collection) : collection(&collection) {}

    // The next selected member in the collection's order; null at the end.
    VObject* Next();
    SelectionIterator& Reset(const VOrdCollect* newCollection);

  private:
    const VOrdCollect* collection = nullptr;
    int index = 0;
};

VANTREL_CLASS_RECORD(SelectionIterator);
