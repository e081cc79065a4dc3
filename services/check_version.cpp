/*
 * Throws for a rejected version, narrowing both numbers to float and accepting a null class.
 */
#include "services/check_version.h"

#include "services/version_exception.h"

void ThrowStoredVersion(const VClass* cls, double version, double highest) {
    throw VersionException(static_cast<float>(version), static_cast<float>(highest),
                           cls ? cls->name() : "unnamed");
}
