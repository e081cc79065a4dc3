#pragma once

// The rule for material and group/layer names: an identifier (not empty, no
// leading digit, only letters, digits, '-' and '_'), unique in its list.

#include <string>
#include <vector>

bool IsIdentifierName(const std::string& name);
// Shows message 758 once for every name of the list that is no identifier or
// occurs more than once; answers the number of such names.
int ReportInvalidNames(const std::vector<std::string>& names);
