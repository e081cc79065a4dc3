#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/views/v_object.h"
#include "platform/views/v_string.h"

class VWindow;

// The selector every file name the user picks goes through. In save mode it
// adds the default extension, refuses names too long for a file name and
// read-only files, and asks before replacing a file.
class ExtFileSelector : public VObject {
    VANTREL_CLASS(ExtFileSelector)

  public:
    static constexpr int kMaxNameLength = 256;

    ExtFileSelector() = default;
    // Runs the dialog at once. result: in, the proposed path (may be null);
    // out, the chosen path, new and owned by the caller, or null when the
    // user cancelled. A failing dialog throws CMemoryException.
    ExtFileSelector(int save, const char* title, VString** result, const char* filter,
                    VWindow* parent, const char* defaultExtension, const char* replaceCaption);

    // The extension of the filter entry (1-based): the text after the
    // pattern's leading "*." up to the next "|" or the end.
    static std::string FilterExtension(const std::string& filter, int entry);
    // The name part of a path (after the last '/') and its extension.
    static std::string NamePart(const std::string& path);
    static std::string ExtensionOf(const std::string& path);
    // The name of the files of an extension for the dialog's list of types,
    // from the string table ("Project files" for zvr, case ignored); an
    // extension of no known type is named after itself ("PLY files").
    static std::string FileTypeName(const std::string& extension);
    // Whether a file exists that can be written (not read-only).
    static bool IsWritable(const std::string& path);

    // Answers a description field's new text for a highlighted file, given
    // its path and the field's text.
    using Describer = std::function<std::string(const std::string& path, const std::string& shown)>;

  protected:
    // An Open dialog with a read-only description field that describe
    // fills as files are highlighted; the label is the field's.
    void SetDescriber(Describer describe, std::string label) {
        describe_ = std::move(describe);
        describeLabel_ = std::move(label);
    }
    void Run(int save, const char* title, VString** result, const char* filter, VWindow* parent,
             const char* defaultExtension);

  private:
    const char* replaceCaption_ = nullptr;  // not owned
    Describer describe_;
    std::string describeLabel_;
};

VANTREL_CLASS_RECORD(ExtFileSelector);

// Runs the Open (save 0) or Save As (save 1) dialog on the proposed path;
// the filter comes from the proposed name's extension ("All Files (*.*)"
// without one). 1 with the chosen path in path, or 0 when cancelled (path
// unchanged). The format text and its arguments do not change the dialog.
int chooseFileName(int save, VString& path, const char* title, VWindow* parent,
                   const char* defaultExtension, const char* replaceCaption,
                   const char* format = nullptr, ...);
