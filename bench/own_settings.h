#pragma once

// A benchmark's own settings file in a temporary folder, installed as the
// program's settings store for the whole run, with [General] path naming
// that folder: what the program writes beside its settings (the project
// check's log) lands there, never in the folder the benchmark was started
// from, and a person's own settings are neither read nor changed.

#include "platform/testsupport/scoped_install.h"
#include "platform/testsupport/temp_folder.h"
#include "services/preferences.h"

#include <string>

namespace bench {

struct OwnSettings {
    explicit OwnSettings(const char* prefix) : folder(prefix) {
        preferences.PutString("path", folder.path().c_str(), "General");
    }
    testsupport::TempFolder folder;
    Preferences preferences{folder.file("vtrl3.ini").c_str()};
    testsupport::ScopedInstall<Preferences*> installed{Preferences::Install, &preferences};
};

// The run's settings, made on the first call.
inline OwnSettings& UseOwnSettings(const char* prefix) {
    static OwnSettings settings(prefix);
    return settings;
}

}  // namespace bench
