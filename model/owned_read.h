#pragma once

// Reading the records an object owns: a member record must be of the class
// its owner expects and be an object this read created for nobody else.
// Anything else (a back-reference to an object owned elsewhere, a record of
// another class) would give an object two owners or the wrong type, so it
// marks the archive damaged and reads as null.

#include "model/archive_read.h"

class ChangableCollection;
class VOrdCollect;
class VString;

// The next record as a new changeable collection (or null) whose members
// are all new objects of class `memberCls`, claimed for the collection.
ChangableCollection* ReadOwnedCollection(VArchiver& archive, const VClass& memberCls);

// Checks every member of a collection read into an existing one: of class
// `memberCls` and claimed (`owned`) for it; a member that is neither marks
// the archive damaged and is dropped from the collection.
void ClaimMembers(VArchiver& archive, VOrdCollect& collection, const VClass& memberCls, bool owned);

// The description at the head of an archive file whose root record is of
// class `className`: the first line (mode byte, "c", class name), the object
// marker and the version, and from `firstVersion` on the description record
// read into `description`. Null when the file holds another class or an
// older version. A version above `lastVersion` (when it is given) throws
// VersionException: a newer program wrote the file.
VString* ReadArchiveDescription(VArchiver& archive, const char* className, double firstVersion,
                                VString* description, double lastVersion = 0.0);
