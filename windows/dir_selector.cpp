#include "windows/dir_selector.h"

#include "imaging/image.h"
#include "platform/win32/current_directory.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"

VANTREL_DEFINE_CLASS(DirSelector, ExtFileSelector)

DirSelector::DirSelector(const char* title, VString** result, const char* filter, VWindow* parent) {
    Run(0, title, result, filter, parent, nullptr);
}

std::string DirSelector::ImagePatterns() {
    return Image::FilePatternText();
}

int ChooseImageFile(VString& path, const char* title, VWindow* parent, int imageFilter) {
    std::string filter =
        imageFilter ? win32::loadString(ids::kImageFilesFilter) + DirSelector::ImagePatterns()
                    : path.str();
    // Without a proposed file the dialog starts in the current directory.
    VString* result = path.str().empty() ? nullptr : new VString(path);
    DirSelector selector(title, &result, filter.c_str(), parent);
    if (!result) return 0;
    path = *result;
    delete result;
    // A chosen directory becomes current itself, a file its directory.
    if (!win32::setCurrentDirectory(path.str())) win32::setCurrentDirectoryOf(path.str());
    return 1;
}
