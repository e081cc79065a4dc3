/*
 * Formats the version error text from a string resource, cutting it at 399 characters if it is
 * longer.
 */
#include "services/version_exception.h"

#include "platform/win32/resources.h"

#include <cstdio>

std::string VersionException::message() const {
    char text[400];
    std::snprintf(text, sizeof text, win32::loadString(444).c_str(), static_cast<double>(found),
                  className.c_str(), static_cast<double>(highest));
    return text;
}
