// The main function of GUI tests: Qt's offscreen platform unless the
// environment names one, a private runtime folder, and the windowing system
// started (with the C numeric locale kept) before the tests run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/views/gui/v_notifier.h"

// Leak checking of sanitizer builds: the font library keeps its caches to
// the end of the process on purpose, as does the session-bus library that
// the xcb platform loads.
// The sanitizer runtime looks the hook up by this reserved name.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace {
const char* const kRuntimeVariable = "VANTREL_TEST_RUNTIME_DIR";
}

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A death test runs this program again as a child that dies before it
    // could clean up: the child shares its parent's folder and leaves it to
    // the parent.
    const char* inherited = std::getenv(kRuntimeVariable);
    bool inheritedFolder = inherited && *inherited && std::filesystem::is_directory(inherited);
    char folder[] = "/tmp/vantrel-runtime-XXXXXX";
    bool haveFolder = false;
    if (inheritedFolder) {
        setenv("XDG_RUNTIME_DIR", inherited, 1);
    } else if (mkdtemp(folder) != nullptr) {
        haveFolder = true;
        chmod(folder, 0700);
        setenv("XDG_RUNTIME_DIR", folder, 1);
        setenv(kRuntimeVariable, folder, 1);
    }
    testing::InitGoogleTest(&argc, argv);
    VNotifier::startup(argc, argv);
    VNotifier::instance();
    int result = RUN_ALL_TESTS();
    if (haveFolder) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    return result;
}
