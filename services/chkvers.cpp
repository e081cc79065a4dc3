/*
 * Turns a refused version into an exception, with "unnamed" standing in for a null class.
 */
#include "services/chkvers.h"

#include "services/verexcp.h"

void ThrowStoredVersion(const VClass* cls, double version, double highest) {
    throw VersionException(static_cast<float>(version), static_cast<float>(highest),
                           cls ? cls->name() : "unnamed");
}
