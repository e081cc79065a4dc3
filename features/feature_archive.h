#pragma once

// Reading the owned lists of the feature records.

#include "model/archive_read.h"
#include "platform/views/v_ord_collect.h"

// A list record that the reader owns from now on (null for the null record)
// whose members are all non-null objects of class `memberCls` (not claimed:
// the caller decides who owns them). Anything else marks the archive damaged
// and answers null.
inline VOrdCollect* GetOwnedList(VArchiver& archive, const VClass& memberCls) {
    auto* list = ReadOwned<VOrdCollect>(archive, VOrdCollectCls);
    if (!list) return nullptr;
    // A plain list only: a collection of the program's that owns its
    // members would delete a point or vertex taken off it. The discard of
    // the damaged read deletes the list.
    if (list->getIsA() != &VOrdCollectCls) {
        archive.markDamaged();
        return nullptr;
    }
    for (VObject* member : *list)
        if (!member || !member->isA(memberCls)) {
            archive.markDamaged();
            return nullptr;
        }
    return list;
}
