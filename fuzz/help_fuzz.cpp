// Opens arbitrary bytes as a help file in the help viewer, on the offscreen
// platform, and goes through its pages as a reader would: a keyword's topic,
// the contents, the search with typing, back; never a crash.

#include "platform/help/help_viewer.h"
#include "platform/views/gui/v_notifier.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_file.h"

// The font library keeps its caches to the end of the process on purpose.
// The sanitizer runtime looks the hook up by this reserved name.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_LOGGING_RULES", "*.warning=false", 1);  // the offscreen platform's notes
    setenv("XDG_RUNTIME_DIR", fuzzing::Folder().c_str(), 1);
    VNotifier::startup(*argc, *argv);
    VNotifier::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzzing::WriteInput("input.hlp", data, size);
    if (HelpViewer::show(nullptr, path, HelpViewer::key, "Index")) {
        HelpViewer* viewer = HelpViewer::current();
        viewer->topicTitle();
        for (const std::string& keyword : viewer->listedKeywords()) {
            viewer->showKeyword(keyword);
            viewer->shownText();
            break;
        }
        viewer->press("Contents");
        viewer->press("Search");
        viewer->typeSearch("a");
        viewer->listedKeywords();
        viewer->press("Back");
        viewer->press("Back");
    }
    // The viewer reads a file again only when it is new to it.
    HelpViewer::closeViewer();
    return 0;
}
