#include "services/collection_checks.h"

#include "platform/views/v_iterator.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "platform/win32/resources.h"

#include <vector>

int CountByIteration(const VCollection* collection) {
    if (!collection) return 0;
    // An ordered collection's iteration ends at its first null member (its
    // slot members are final): its slots are read in place rather than
    // through an iterator's calls.
    if (collection->isA(VOrdCollectCls)) {
        const auto* ordered = static_cast<const VOrdCollect*>(collection);
        int n = 0;
        for (VObject* member : *ordered) {
            if (!member) break;
            ++n;
        }
        return n;
    }
    int n = 0;
    VIterator it(collection);
    while (it++) ++n;
    return n;
}

void RebuildCollection(VOrdCollect* collection) {
    if (!collection) return;
    std::vector<VObject*> members;
    for (VObject* m : *collection)
        if (m) members.push_back(m);
    collection->removeAll();
    for (VObject* m : members) collection->add(m);
}

int ReportBadClassCode(const char* className, std::uint32_t code, std::uint32_t expected, int pass,
                       VOrdCollect* log) {
    if (code == expected) return 1;
    if (log) {
        auto* line = new VString;
        line->prints(win32::loadString(pass != 0 ? 1018 : 1017).c_str(),
                     className ? className : "");
        log->add(line);
    }
    return 0;
}
