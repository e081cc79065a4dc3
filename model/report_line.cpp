/*
 * Formats a string-table text into a 512-byte buffer, where vsnprintf cuts off longer output, and
 * hands the list a newly allocated string.
 */
#include "model/report_line.h"

#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "platform/win32/resources.h"

#include <cstdarg>
#include <cstdio>

void AppendReportLine(VOrdCollect* messages, int stringId, ...) {
    if (!messages) return;
    char text[512];
    va_list args;
    va_start(args, stringId);
    std::vsnprintf(text, sizeof text, win32::loadString(stringId).c_str(), args);
    va_end(args);
    messages->add(new VString(text));
}
