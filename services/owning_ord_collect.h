#pragma once

// The ordered collection that deletes its members, first to last, when it is
// destroyed.

#include "platform/views/v_ord_collect.h"

class OwningOrdCollect : public VOrdCollect {
  public:
    OwningOrdCollect() = default;
    explicit OwningOrdCollect(int capacity) : VOrdCollect(capacity) {}
    OwningOrdCollect(const OwningOrdCollect&) = delete;
    OwningOrdCollect& operator=(const OwningOrdCollect&) = delete;
    ~OwningOrdCollect() override;

    // Reads as VOrdCollect and claims every member for this collection.
    void getFrom(VArchiver& archive, VObject* context, bool realise) override;
    using VOrdCollect::getFrom;
};
