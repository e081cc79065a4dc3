#pragma once

// Reads a class's stored version number (one double) and checks it against
// the range its reader accepts. Every record of a file starts with one, so
// the check of a good version is inline.

#include "platform/views/v_archiver.h"

class VClass;

// Throws the VersionException for a version outside [lowest, highest].
[[noreturn]] void ThrowStoredVersion(const VClass* cls, double version, double highest);

// Returns the version when lowest <= version <= highest; otherwise throws a
// VersionException (found, highest, the record's name or "unnamed"). A
// version that is not a number throws. When the data run out (the archive is
// then damaged) it returns `lowest` and throws nothing.
inline double CheckStoredVersion(VArchiver& archive, const VClass* cls, double lowest,
                                 double highest) {
    double version = 0.0;
    // Data that ran out is a damaged file, not another version: the archive
    // already fails the read, so the reader goes on to refused reads.
    if (!archive.getDouble(version)) return lowest;
    if (lowest <= version && !(version > highest)) return version;
    ThrowStoredVersion(cls, version, highest);
}
