#include "services/chkvers.h"

#include "platform/views/varchivr.h"
#include "services/verexcp.h"

#include <limits>

double CheckStoredVersion(VArchiver& archive, const VClass* cls, double lowest, double highest) {
    double version = std::numeric_limits<double>::quiet_NaN();
    // Data that ran out is a damaged file, not another version: the archive
    // already fails the read, so the reader goes on to refused reads.
    if (!archive.getDouble(version)) return lowest;
    if (lowest <= version && !(version > highest)) return version;
    throw VersionException(static_cast<float>(version), static_cast<float>(highest),
                           cls ? cls->name() : "unnamed");
}
