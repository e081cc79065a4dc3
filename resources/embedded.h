#pragma once

// The files of resources/ (resource scripts, bitmaps, cursors, icons), built
// into the program so that it needs nothing beside its executable. Test
// programs add the files of resources/test/ (templates of test dialogs) to
// the same list; the program itself never carries them.

#include <cstddef>
#include <string_view>

namespace vantrel::res {

struct EmbeddedFile {
    const char* name;  // path relative to resources/, e.g. "services.rc"
    const unsigned char* data;
    std::size_t size;
};

// Every embedded file: the program's, then any added ones.
std::size_t embeddedFileCount();
const EmbeddedFile& embeddedFile(std::size_t index);

// The file with this relative name, or nullptr.
const EmbeddedFile* findEmbeddedFile(std::string_view name);

// Adds a block of files; called by the test resources at start-up, before
// any resource is read.
void addEmbeddedFiles(const EmbeddedFile* files, std::size_t count);

}  // namespace vantrel::res
