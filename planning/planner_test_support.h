#pragma once

#include <memory>

#include "planning/render_store.h"
#include "platform/testsupport/scoped_install.h"
#include "platform/testsupport/temp_folder.h"
#include "services/preferences.h"

namespace plannertest {

// A store that draws whatever render objects a test adds to its list.
class EmptyStore : public RenderStore {
  public:
    void Rebuild() override {}
};

// Settings of the test's own, in a temporary folder.
class ScopedSettings {
  public:
    ScopedSettings()
        : settings(std::make_unique<Preferences>(folder.file("settings.ini").c_str())),
          install(&Preferences::Install, settings.get()) {}
    Preferences& Get() { return *settings; }

  private:
    testsupport::TempFolder folder;
    std::unique_ptr<Preferences> settings;
    testsupport::ScopedInstall<Preferences*> install;
};

}  // namespace plannertest
