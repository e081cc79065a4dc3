// Build tool: writes the header of the ids that the resource scripts name.
// Usage: vantrel_resource_ids <output.h> <root folder> <file.rc>...
// Each script is read with the program's own resource reader, so a
// malformed one fails the build with its file and line. A name defined
// twice with two values is an error; the header is rewritten only when its
// text changes, so that editing a string rebuilds nothing that uses ids.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/win32/rc_script.h"

namespace {

std::string gRoot;

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool loadIncluded(const std::string& name, std::string& text) {
    return readFile(gRoot + name, text);
}

struct Id {
    long value = 0;
    std::string file;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s out.h root files.rc...\n", argv[0]);
        return 2;
    }
    gRoot = argv[2];
    if (!gRoot.empty() && gRoot.back() != '/') gRoot += '/';
    std::map<std::string, Id> ids;
    for (int i = 3; i < argc; ++i) {
        std::string path = argv[i];
        std::string name =
            path.compare(0, gRoot.size(), gRoot) == 0 ? path.substr(gRoot.size()) : path;
        std::string text;
        if (!readFile(path, text)) {
            std::fprintf(stderr, "vantrel_resource_ids: cannot read %s\n", path.c_str());
            return 1;
        }
        // One script at a time: a name that two scripts define differently
        // would otherwise take the last value unseen.
        win32::rc::Script script;
        try {
            win32::rc::parseScript(text, name, script, &loadIncluded);
        } catch (const win32::rc::RcError& e) {
            std::fprintf(stderr, "%s%s\n", gRoot.c_str(), e.what());
            return 1;
        }
        for (const auto& [define, value] : script.defines) {
            auto [it, added] = ids.emplace(define, Id{value, name});
            if (!added && it->second.value != value) {
                std::fprintf(stderr, "vantrel_resource_ids: %s is %ld in %s but %ld in %s\n",
                             define.c_str(), it->second.value, it->second.file.c_str(), value,
                             name.c_str());
                return 1;
            }
        }
    }
    // By script, then by number, as the scripts list them.
    std::vector<std::tuple<std::string, long, std::string>> order;
    for (const auto& [define, id] : ids) order.emplace_back(id.file, id.value, define);
    std::sort(order.begin(), order.end());
    std::string out =
        "// Generated from the resource scripts by vantrel_resource_ids: do not edit.\n"
        "// The ids of strings, help keys and dialog items, by the names the scripts\n"
        "// give them.\n"
        "#pragma once\n\nnamespace ids {\n";
    std::string file;
    for (const auto& [from, value, define] : order) {
        if (from != file) {
            out += "\n// " + from + "\n";
            file = from;
        }
        out += "inline constexpr int " + define + " = " + std::to_string(value) + ";\n";
    }
    out += "\n}  // namespace ids\n";
    std::string old;
    if (readFile(argv[1], old) && old == out) return 0;
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "vantrel_resource_ids: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
