/*
 * Runs the file dialog in a loop until the user gives an acceptable name or cancels, and hands the
 * result back through a VString pointer. Opening accepts the first name as it is. Saving completes
 * the extension, checks the length, looks for an existing file, and only then asks about replacing
 * it and tests that it is writable; a refused name goes back into the dialog as its proposal. The
 * static helpers take paths and filters apart for this loop, and chooseFileName wraps it for
 * callers that hold a VString.
 */
#include "windows/ext_file_selector.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_file_dialog.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"

VANTREL_DEFINE_CLASS(ExtFileSelector, VObject)

namespace {

// Answers the button pressed. The second button, No, is the default, so a hasty Enter does not
// replace the file; a null caption becomes an empty one.
int askReplace(const char* caption) {
    win32::MessageBoxRequest box;
    box.owner = GetMessageOwner();
    box.caption = caption ? caption : "";
    box.text = win32::loadString(ids::kReplaceFile);
    box.flags = win32::MB_YESNOCANCEL | win32::MB_ICONQUESTION | win32::MB_DEFBUTTON2 |
                win32::MB_SYSTEMMODAL;
    box.stringId = ids::kReplaceFile;
    return win32::showMessageBox(box);
}

// The types the program reads and writes, with their names in the string
// table.
struct FileType {
    const char* extension;
    int name;
};
// Extensions must be lower case here because FileTypeName lowers its argument before comparing.
// Spellings of one type, such as tif and tiff, share a name.
constexpr FileType kFileTypes[] = {
    {"zvr", 9500}, {"cam", 9501},  {"txt", 9502}, {"dxf", 9503},  {"wrl", 9504}, {"3ds", 9505},
    {"x", 9506},   {"tga", 9510},  {"tif", 9511}, {"tiff", 9511}, {"gif", 9512}, {"pcx", 9513},
    {"dcx", 9514}, {"wmf", 9515},  {"pct", 9516}, {"pict", 9516}, {"bmp", 9517}, {"dib", 9517},
    {"jpg", 9518}, {"jpeg", 9518}, {"pcd", 9519}, {"psd", 9520},  {"iff", 9521}, {"png", 9522},
};

}  // namespace

// Empty and wildcard extensions have no name. An unlisted one goes in upper case into the %s of a
// string-table text, so ply can give "PLY files"; if that text has no %s, the extension alone is
// answered.
std::string ExtFileSelector::FileTypeName(const std::string& extension) {
    if (extension.empty() || extension.find_first_of("*?") != std::string::npos) return {};
    std::string lower = extension;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const FileType& t : kFileTypes)
        if (lower == t.extension) return win32::loadString(t.name);
    std::string upper = extension;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string name = win32::loadString(ids::kFilesOfType);
    std::size_t at = name.find("%s");
    return at == std::string::npos ? upper : name.replace(at, 2, upper);
}

std::string ExtFileSelector::NamePart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Looks only at the name part, so the dot in /a.b/c is not taken for an extension.
std::string ExtFileSelector::ExtensionOf(const std::string& path) {
    std::string name = NamePart(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool ExtFileSelector::IsWritable(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    // A file without write permission is read-only even for a user whom
    // the system would let write it anyway.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    return access(path.c_str(), W_OK) == 0;
}

// For entry 2 of "DXF|*.dxf|Text|*.txt" the loop passes two bars to reach Text, the next bar leads
// to *.txt, and the answer is txt. The filter must have at least that many pairs, which the
// assertions check.
std::string ExtFileSelector::FilterExtension(const std::string& filter, int entry) {
    std::size_t pos = 0;
    // Skip the description-pattern pairs before the entry.
    for (int pair = 1; pair < entry; ++pair) {
        for (int bar = 0; bar < 2; ++bar) {
            std::size_t next = filter.find('|', pos);
            VANTREL_ASSERT(next != std::string::npos);  // "*fp != '\0'"
            pos = next + 1;
        }
    }
    std::size_t patternStart = filter.find('|', pos);
    VANTREL_ASSERT(patternStart != std::string::npos);
    std::string pattern = filter.substr(patternStart + 1);
    std::size_t end = pattern.find('|');
    if (end != std::string::npos) pattern.resize(end);
    if (pattern.rfind("*.", 0) == 0) pattern.erase(0, 2);
    // Of several patterns the first counts: *.tga;*.tif gives tga.
    std::size_t semicolon = pattern.find(';');
    if (semicolon != std::string::npos) pattern.resize(semicolon);
    return pattern;
}

ExtFileSelector::ExtFileSelector(int save, const char* title, VString** result, const char* filter,
                                 VWindow* parent, const char* defaultExtension,
                                 const char* replaceCaption)
    : replaceCaption_(replaceCaption) {
    // Must come after replaceCaption_ is set, since the replace question inside Run uses it.
    Run(save, title, result, filter, parent, defaultExtension);
}

void ExtFileSelector::Run(int save, const char* title, VString** result, const char* filter,
                          VWindow* parent, const char* defaultExtension) {
    VFileDialogRequest run;
    run.save = save != 0;
    run.title = title ? title : "";
    run.path = result && *result ? (*result)->str() : std::string();
    // The proposal was copied above and is freed here, so *result is already null when the user
    // cancels or a failing dialog throws.
    if (result && *result) {
        delete *result;
        *result = nullptr;
    }
    run.filter = filter ? std::string(filter) : win32::loadString(ids::kAllFiles) + "|*.*";
    run.filterIndex = 1;
    run.parent = parent;
    run.typeName = &ExtFileSelector::FileTypeName;
    run.describe = describe_;
    run.descriptionLabel = describeLabel_;
    std::string chosen;
    bool done = false;
    while (!done) {
        VFileDialogAnswer attempt = runFileDialog(run);
        if (attempt.failed) AfxThrowMemoryException();
        if (!attempt.chosen) break;
        std::string name = attempt.path;
        if (!save) {
            chosen = name;
            done = true;
            break;
        }
        // The selected filter entry decides the extension; defaultExtension itself is used only
        // when the dialog reports no entry, yet it must be non-empty for anything to be added. The
        // pattern *.* yields "*", which adds nothing.
        if (filter && defaultExtension && *defaultExtension && ExtensionOf(name).empty()) {
            std::string ext = attempt.filterIndex > 0 ? FilterExtension(filter, attempt.filterIndex)
                                                      : std::string(defaultExtension);
            if (!ext.empty() && ext != "*") name += "." + ext;
        }
        run.path = name;
        // Measures the name without its directory and after the extension was added: 255
        // characters pass, 256 do not.
        if (NamePart(name).size() >= kMaxNameLength) {
            ShowStringMessage(ids::kInvalidFileName, name.c_str());
            continue;
        }
        struct stat st {};
        if (stat(name.c_str(), &st) != 0) {
            chosen = name;
            done = true;
            break;
        }
        int reply = askReplace(replaceCaption_);
        if (reply == win32::IDNO) continue;
        if (reply != win32::IDYES) break;  // Cancel (or no box): nothing chosen
        if (IsWritable(name)) {
            chosen = name;
            done = true;
        } else {
            ShowStringMessage(ids::kReadOnlyFile, name.c_str());
        }
    }
    if (done && result) *result = new VString(chosen.c_str());
    if (parent) VNotifier::instance()->setFocusTo(parent);
}

// The proposed name's extension makes both halves of the filter: project.zvr gives "*.zvr|*.zvr".
// Without one the filter is null, and Run then adds no extension even if defaultExtension is
// given.
int chooseFileName(int save, VString& path, const char* title, VWindow* parent,
                   const char* defaultExtension, const char* replaceCaption, const char*, ...) {
    std::string ext = ExtFileSelector::ExtensionOf(path.str());
    std::string filter;
    if (!ext.empty()) filter = "*." + ext + "|*." + ext;
    VString* result = path.str().empty() ? nullptr : new VString(path);
    ExtFileSelector selector(save, title, &result, ext.empty() ? nullptr : filter.c_str(), parent,
                             defaultExtension, replaceCaption);
    if (!result) return 0;
    path = *result;
    delete result;
    return 1;
}
