/*
 * Saves an environment variable's value, changes it, and restores it on destruction; nested
 * objects on one name must go in reverse order.
 */
#include "platform/testsupport/scoped_environment.h"

#include <cstdlib>

namespace testsupport {

namespace {

// Copies the value, since getenv's pointer may not survive the setenv or unsetenv that follows;
// nullopt keeps unset apart from empty.
std::optional<std::string> current(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(const std::string& name, const std::string& value)
    : name_(name), previous_(current(name)) {
    ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironment::ScopedEnvironment(const std::string& name)
    : name_(name), previous_(current(name)) {
    ::unsetenv(name_.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
    if (previous_)
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

}  // namespace testsupport
