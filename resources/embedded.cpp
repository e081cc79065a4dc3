/*
 * Joins the program's generated file table and the blocks added at start-up into one list,
 * searched by index or name.
 */
#include "resources/embedded.h"

#include <vector>

namespace vantrel::res {

// Defined by the generated source of the program's own files.
const EmbeddedFile* programFiles();
std::size_t programFileCount();

namespace {
// A local static is built on first use, so other sources' initialisers can add files in whatever
// order they run.
std::vector<const EmbeddedFile*>& addedFiles() {
    static std::vector<const EmbeddedFile*> files;
    return files;
}
}  // namespace

std::size_t embeddedFileCount() {
    return programFileCount() + addedFiles().size();
}

const EmbeddedFile& embeddedFile(std::size_t index) {
    std::size_t n = programFileCount();
    // With 10 program files, index 12 is added file 2.
    return index < n ? programFiles()[index] : *addedFiles()[index - n];
}

// The first match wins, so a program file hides an added one of the same name.
const EmbeddedFile* findEmbeddedFile(std::string_view name) {
    for (std::size_t i = 0; i < embeddedFileCount(); ++i) {
        const EmbeddedFile& f = embeddedFile(i);
        if (name == f.name) return &f;
    }
    return nullptr;
}

void addEmbeddedFiles(const EmbeddedFile* files, std::size_t count) {
    // Keeps pointers, so the caller's array must stay alive.
    for (std::size_t i = 0; i < count; ++i) addedFiles().push_back(&files[i]);
}

}  // namespace vantrel::res
