// Parses arbitrary text as a resource script: it must be accepted or thrown
// out with RcError. With VANTREL_FUZZ_SEEDS=<folder> set, writes every
// embedded resource script into the folder and exits.

#include "platform/win32/rc_script.h"
#include "resources/embedded.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// An included file is the small script below: the including text still
// reaches the include statement and the included definitions.
bool loadInclude(const std::string& name, std::string& text) {
    if (name.empty() || name[0] == 'x') return false;
    text = "#define IDC_INCLUDED 5\nSTRINGTABLE\nBEGIN\n  9999 \"included\"\nEND\n";
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("VANTREL_FUZZ_SEEDS")) {
        for (std::size_t i = 0; i < vantrel::res::embeddedFileCount(); ++i) {
            const vantrel::res::EmbeddedFile& f = vantrel::res::embeddedFile(i);
            std::string name = f.name;
            if (name.size() < 3 || name.substr(name.size() - 3) != ".rc") continue;
            for (char& c : name)
                if (c == '/') c = '_';
            if (std::FILE* out = std::fopen((std::string(folder) + "/" + name).c_str(), "wb")) {
                std::fwrite(f.data, 1, f.size, out);
                std::fclose(out);
            }
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    win32::rc::Script script;
    try {
        win32::rc::parseScript(text, "fuzz.rc", script, loadInclude);
    } catch (const win32::rc::RcError&) {
    }
    return 0;
}
