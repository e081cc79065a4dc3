/*
 * Gives readers that take a path a real file to open. One temporary folder serves the whole
 * process, and an input overwrites the last one of its name there. A failure to make or write it
 * aborts the run.
 */
#include "fuzz/fuzz_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace fuzzing {

const std::string& Folder() {
    static const std::string folder = [] {
        std::string made =
            (std::filesystem::temp_directory_path() / "vantrel-fuzz-XXXXXX").string();
        if (!mkdtemp(made.data())) std::abort();
        static const std::string removed = made;
        // Registered after the static copy is built, so it runs before that copy is destroyed; a
        // handler without captures cannot use the local one.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        return made;
    }();
    return folder;
}

const std::string& WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    static std::map<std::string, std::string> paths;
    std::string& path = paths[name];
    if (path.empty()) path = Folder() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

void WriteSeedsIfAsked(void (*write)(const std::string& folder)) {
    if (const char* folder = std::getenv("VANTREL_FUZZ_SEEDS")) {
        write(folder);
        std::exit(0);
    }
}

}  // namespace fuzzing
