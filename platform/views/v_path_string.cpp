/*
 * Cuts a path at its last '/' and the file name at its last dot afresh on each call, and the
 * setters rebuild the whole string from those parts.
 */
#include "platform/views/v_path_string.h"

#include <filesystem>
#include <system_error>

VANTREL_DEFINE_CLASS(VPathString, VString)

namespace {
// Gives 5 for "/tmp/a.c", 0 without a slash, and the path's length when it ends in '/', which
// makes the file name empty.
std::size_t nameStart(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}
}  // namespace

VString VPathString::directory() const {
    return VString(view().substr(0, nameStart(view())));
}

VString VPathString::fileName() const {
    return VString(view().substr(nameStart(view())));
}

VString VPathString::baseName() const {
    std::string_view name = view().substr(nameStart(view()));
    auto dot = name.rfind('.');
    // A dot at index 0 belongs to the name: ".profile" stays whole, while "a.tar.gz" gives
    // "a.tar".
    return VString(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

VString VPathString::extension() const {
    std::string_view name = view().substr(nameStart(view()));
    auto dot = name.rfind('.');
    return VString(dot == std::string_view::npos || dot == 0 ? std::string_view()
                                                             : name.substr(dot + 1));
}

void VPathString::setDirectory(std::string_view directory) {
    std::string joined(directory);
    // An empty directory gets no '/', which would turn a relative name into one at the root.
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += fileName().str();
    puts(joined);
}

void VPathString::setExtension(std::string_view extension) {
    std::string path = directory().str() + baseName().str();
    if (!extension.empty()) {
        path += '.';
        path += extension;
    }
    puts(path);
}

bool VPathString::exists() const {
    std::error_code ec;
    // With the error code a failing lookup gives false instead of throwing.
    return !empty() && std::filesystem::exists(std::filesystem::path(str()), ec);
}
