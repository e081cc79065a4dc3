#pragma once

// The files of resources/ (resource scripts, bitmaps, cursors, icons), built
// into the program so that it needs nothing beside its executable.

#include <cstddef>
#include <string_view>

namespace vantrel::res {

struct EmbeddedFile {
    const char* name;  // path relative to resources/, e.g. "services.rc"
    const unsigned char* data;
    std::size_t size;
};

// Every embedded file, sorted by name.
const EmbeddedFile* embeddedFiles();
std::size_t embeddedFileCount();

// The file with this relative name, or nullptr.
const EmbeddedFile* findEmbeddedFile(std::string_view name);

}  // namespace vantrel::res
