#pragma once

// Collection checks of the integrity checks.

class VCollection;
class VObject;
class VOrdCollect;

// The number of members an iteration reaches (it ends at the first null
// member); 0 for no collection.
int CountByIteration(const VCollection* collection);

// Empties the collection and refills it with every non-null member, in order
// (members behind a null member are kept too).
void RebuildCollection(VOrdCollect* collection);

// 1 when the object is the expected one; otherwise appends to the log (a
// collection of VString, which takes them over) string 1018 when repairing
// or string 1017 when checking, with the class name, and returns 0.
int ReportBadClassCode(const char* className, const VObject* object, const VObject* expected,
                       bool repair, VOrdCollect* log);
