/*
 * Tests names one by one against a character rule and against their whole list, with a message for
 * each one refused.
 */
#include "projectui/name_rules.h"

#include <algorithm>

#include "resources/resource_ids.h"
#include "services/messages.h"

namespace {
// The C locale's letters and digits, whatever the process's locale.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
}  // namespace

bool IsIdentifierName(const std::string& name) {
    // The empty test must come first, since name[0] is examined next.
    if (name.empty() || IsDigit(name[0])) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return IsLetter(c) || IsDigit(c) || c == '-' || c == '_'; });
}

int ReportInvalidNames(const std::vector<std::string>& names) {
    int bad = 0;
    for (const std::string& name : names) {
        // Every copy of a repeated name is reported: {"a", "a"} gives two messages and answers 2.
        // Case matters, so "Wall" and "wall" don't clash.
        if (IsIdentifierName(name) && std::count(names.begin(), names.end(), name) == 1) continue;
        ShowStringMessage(ids::kBadName, name.c_str());
        ++bad;
    }
    return bad;
}
