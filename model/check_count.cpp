/*
 * Tests a collection's reported count against a walk of its members; a null collection or another
 * pass returns 1 untouched. Walked 0 against reported 1 fails in pass 0, but returns 1 after pass
 * 1 rebuilds.
 */
#include "model/check_count.h"

#include "model/report_line.h"
#include "platform/views/v_ord_collect.h"
#include "services/collection_checks.h"

int CheckCollectionCount(VOrdCollect* collection, VOrdCollect* messages, int pass, int errorId,
                         int resetId) {
    if (!collection || (pass != 0 && pass != 1)) return 1;
    int walked = CountByIteration(collection);
    const int reported = ReportedCount(collection);
    if (walked == reported) return 1;
    if (pass == 0) {
        AppendReportLine(messages, errorId, walked, reported);
        return 0;
    }
    RebuildCollection(collection);
    // Reads the count after the rebuild, so the line gives the new number.
    AppendReportLine(messages, resetId, collection->count());
    return 1;
}
