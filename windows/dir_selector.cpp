#include "windows/dir_selector.h"

#include <sys/stat.h>

#include "imaging/image.h"
#include "platform/win32/resources.h"

VANTREL_DEFINE_CLASS(DirSelector, ExtFileSelector)

namespace {

constexpr int kImageFilesString = 993;

std::string& currentDirectory() {
    static std::string d;
    return d;
}

}  // namespace

DirSelector::DirSelector(const char* title, VString** result, const char* filter, VWindow* parent) {
    Run(0, title, result, filter, parent, nullptr);
}

std::string DirSelector::ImagePatterns() {
    return Image::FilePatternText();
}

const std::string& DirSelector::CurrentDirectory() {
    return currentDirectory();
}

int ChooseImageFile(VString& path, const char* title, VWindow* parent, int imageFilter) {
    std::string filter = imageFilter
                             ? win32::loadString(kImageFilesString) + DirSelector::ImagePatterns()
                             : path.str();
    // Without a proposed file the dialog starts where the last image was.
    VString* result = nullptr;
    if (!path.str().empty())
        result = new VString(path);
    else if (!currentDirectory().empty())
        result = new VString(currentDirectory().c_str());
    DirSelector selector(title, &result, filter.c_str(), parent);
    if (!result) return 0;
    path = *result;
    std::string chosen = result->str();
    delete result;
    struct stat st {};
    if (stat(chosen.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        currentDirectory() = chosen;
    } else {
        std::size_t slash = chosen.rfind('/');
        currentDirectory() =
            slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    }
    return 1;
}
