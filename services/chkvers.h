#pragma once

// Reads a class's stored version number (one double) and checks it against
// the range its reader accepts.

class VArchiver;
class VClass;

// Returns the version when lowest <= version <= highest; otherwise throws a
// VersionException (found, highest, the record's name or "unnamed"). A
// version that is not a number throws. When the data run out (the archive is
// then damaged) it returns `lowest` and throws nothing.
double CheckStoredVersion(VArchiver& archive, const VClass* cls, double lowest, double highest);
