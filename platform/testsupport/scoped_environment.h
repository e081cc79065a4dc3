#pragma once

// One environment variable set (or unset) for a scope, and put back as it was
// when the object goes.

#include <optional>
#include <string>

namespace testsupport {

class ScopedEnvironment {
  public:
    ScopedEnvironment(const std::string& name, const std::string& value);
    // Unsets the variable for the scope.
    explicit ScopedEnvironment(const std::string& name);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace testsupport
