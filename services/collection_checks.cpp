/*
 * Measures what a collection claims to hold against what a walk reaches, refills ordered ones, and
 * logs class code mismatches. Ordered collections answer through their own methods because their
 * slots and their count can disagree; the others use the plain iterator and count.
 */
#include "services/collection_checks.h"

#include "platform/views/v_iterator.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "platform/win32/resources.h"

#include <vector>

int CountByIteration(const VCollection* collection) {
    if (!collection) return 0;
    // An ordered collection's walk goes over its slots up to the first null
    // one, whatever its count says.
    if (collection->isA(VOrdCollectCls))
        return static_cast<const VOrdCollect*>(collection)->membersInSlots();
    int n = 0;
    VIterator it(collection);
    while (it++) ++n;
    return n;
}

int ReportedCount(const VCollection* collection) {
    if (!collection) return 0;
    if (collection->isA(VOrdCollectCls))
        return static_cast<const VOrdCollect*>(collection)->reportedCount();
    return collection->count();
}

void RebuildCollection(VOrdCollect* collection) {
    if (collection) collection->recount();
}

int ReportBadClassCode(const char* className, std::uint32_t code, std::uint32_t expected, int pass,
                       VOrdCollect* log) {
    // A mismatch returns 0 even without a log; the log only adds the message.
    if (code == expected) return 1;
    if (log) {
        auto* line = new VString;
        line->prints(win32::loadString(pass != 0 ? 1018 : 1017).c_str(),
                     className ? className : "");
        // The log takes the line over, hence the heap allocation.
        log->add(line);
    }
    return 0;
}
