#pragma once

// The report lines of the consistency checks: string-table formats filled
// printf-style and appended to the report list, which takes them over.

class VOrdCollect;

// Does nothing when the list is null.
void AppendReportLine(VOrdCollect* messages, int stringId, ...);
