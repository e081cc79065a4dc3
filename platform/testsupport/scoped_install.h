#pragma once

// Something installed for a scope through a setter that answers what it
// replaces (a backend, a hook), and put back when the object goes:
//
//   ScopedInstall files(setFileDialogBackend, std::make_unique<Scripted>(...));

#include <utility>

namespace testsupport {

template <class Value>
class ScopedInstall {
  public:
    using Setter = Value (*)(Value);

    ScopedInstall(Setter set, Value value) : set_(set), previous_(set(std::move(value))) {}
    ~ScopedInstall() { set_(std::move(previous_)); }
    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;

  private:
    Setter set_;
    Value previous_;
};

}  // namespace testsupport
