#pragma once

// Collection checks of the integrity checks.

#include <cstdint>

class VCollection;
class VObject;
class VOrdCollect;

// The number of members an iteration reaches (it ends at the first null
// member); 0 for no collection.
int CountByIteration(const VCollection* collection);

// The count a collection reports, which the checks compare with the members
// met: an ordered collection's stale count read from a file until it is
// rebuilt, else its count; 0 for no collection.
int ReportedCount(const VCollection* collection);

// Empties the collection and refills it with every non-null member, in order
// (members behind a null member are kept too).
void RebuildCollection(VOrdCollect* collection);

// 1 when the stored class code equals the expected one; otherwise appends to
// the log (a collection of VString, which takes them over) string 1017 in
// pass 0 (checking) or string 1018 in any repair pass, with the class name,
// and returns 0.
int ReportBadClassCode(const char* className, std::uint32_t code, std::uint32_t expected, int pass,
                       VOrdCollect* log);
