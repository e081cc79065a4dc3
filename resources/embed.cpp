// Build tool: writes a C++ source holding the given files as byte arrays.
// Usage: vantrel_embed <output.cpp> <program|added> <root folder> <file>...
// "program" defines the program's own file table; "added" registers the
// files with the table at start-up (test resources).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Returns 2 for wrong usage, 1 for a file that cannot be read or written, and 0 on success. An
// empty file list is accepted.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s out.cpp program|added root files...\n", argv[0]);
        return 2;
    }
    const bool added = std::string(argv[2]) == "added";
    std::string root = argv[3];
    // The slash makes the prefix cut below leave clean relative names: with root "resources",
    // "resources/services.rc" becomes "services.rc".
    if (!root.empty() && root.back() != '/') root += '/';
    std::vector<std::string> files(argv + 4, argv + argc);
    // Sorted so that the output does not depend on the order of the arguments.
    std::sort(files.begin(), files.end());
    std::string out;
    out += "#include \"resources/embedded.h\"\n";
    out += "namespace vantrel::res {\nnamespace {\n";
    std::vector<std::string> names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::ifstream in(files[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "vantrel_embed: cannot read %s\n", files[i].c_str());
            return 1;
        }
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        std::string name = files[i];
        // A file outside the root keeps its path as given.
        if (name.compare(0, root.size(), root) == 0) name = name.substr(root.size());
        names.push_back(name);
        out += "const unsigned char d" + std::to_string(i) + "[] = {";
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            if (k % 24 == 0) out += "\n";
            out += std::to_string(bytes[k]);
            out += ',';
        }
        // The extra 0 keeps the array from being empty, which C++ does not allow. The size leaves
        // it out: a three-byte file gives four elements and a size of 3.
        out += "0};\n";
        out += "constexpr std::size_t n" + std::to_string(i) + " = " +
               std::to_string(bytes.size()) + ";\n";
    }
    out += "const EmbeddedFile kFiles[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        out +=
            "  {\"" + names[i] + "\", d" + std::to_string(i) + ", n" + std::to_string(i) + "},\n";
    // The closing null entry likewise keeps the table valid with no files; the counts written
    // below do not include it.
    out += "  {nullptr, nullptr, 0}};\n";
    if (added) {
        // The comma expression registers the files while kAdded is initialised, then yields true.
        out += "const bool kAdded = (addEmbeddedFiles(kFiles, " + std::to_string(files.size()) +
               "), true);\n}  // namespace\n";
        // Referenced so that the linker keeps this object.
        out += "bool testResourcesAdded() { return kAdded; }\n";
    } else {
        out += "}  // namespace\n";
        out += "const EmbeddedFile* programFiles() { return kFiles; }\n";
        out += "std::size_t programFileCount() { return " + std::to_string(files.size()) + "; }\n";
    }
    out += "}  // namespace vantrel::res\n";
    // Opened only now that the whole text is built, so an unreadable input leaves an earlier
    // output untouched. fclose is checked too, since buffered data may fail to reach the disk only
    // then.
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "vantrel_embed: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
