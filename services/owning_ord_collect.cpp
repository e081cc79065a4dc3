/*
 * Deletes the members at destruction and, after a read, keeps only those the archive lets it
 * claim; a refused slot becomes null while the count stays.
 */
#include "services/owning_ord_collect.h"

#include "platform/views/v_archiver.h"

OwningOrdCollect::~OwningOrdCollect() {
    for (int i = 0; i < count_; ++i) {
        VObject* member = slots_.at(i);
        // Emptied first, so the collection no longer points at the member while it is deleted.
        slots_.setAt(i, nullptr);
        VArchiver::deleteHeld(member);
    }
    count_ = 0;
}

void OwningOrdCollect::getFrom(VArchiver& archive, VObject* context, bool realise) {
    VOrdCollect::getFrom(archive, context, realise);
    // A member of two owners would be deleted twice.
    for (int i = 0; i < count_; ++i)
        if (!archive.claimCreated(slots_.at(i))) slots_.setAt(i, nullptr);
}
