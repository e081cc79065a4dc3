#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VWindow;

// The system's Open and Save As dialog. Filters are pairs of description
// and pattern separated by "|" ("Project Files|*.zvr|All Files (*.*)|*.*"),
// the patterns of one entry separated by ";". The dialog starts in the
// directory of the proposed path with its name, does not ask about replacing
// (the caller does) and never changes the current directory. runFileDialog
// hands the backend an absolute path: a relative one is taken from the
// program's current directory, and an empty one becomes that directory with
// a trailing '/'.
struct VFileDialogRequest {
    bool save = false;
    std::string title;
    std::string path;
    std::string filter;
    int filterIndex = 1;  // 1-based
    VWindow* parent = nullptr;
    // Names file types for the dialog's list: given an extension ("zvr")
    // the name of its files ("Project files"), or an empty text. Used for
    // entries whose description is only their patterns, and for a long
    // pattern list, which the list shows whole and then one type at a time.
    std::function<std::string(const std::string& extension)> typeName;
    // When set, an Open dialog shows a read-only description field under
    // descriptionLabel and runs this whenever another file is highlighted:
    // given the file's path and the field's text, it answers the field's
    // new text (the same text to leave it).
    std::function<std::string(const std::string& path, const std::string& shown)> describe;
    std::string descriptionLabel;
    // When set, the dialog shows a check box with this label under its
    // rows, checked as checkBoxState says; the answer gives its state.
    std::string checkBoxLabel;
    bool checkBoxState = false;
    // When set, the dialog has a Help button that runs this.
    std::function<void()> help;
    // Added to a name typed without an extension ("dxf").
    std::string defaultSuffix;
};

// One entry of the dialog's list of file types.
struct VFileTypeEntry {
    std::string label;     // "Project files (*.zvr)"
    std::string patterns;  // "*.zvr", separated by spaces
    int filterEntry = 0;   // the entry of the request's filter, 1-based
};
// The list the dialog shows for a request.
std::vector<VFileTypeEntry> fileTypeEntries(const VFileDialogRequest& request);

struct VFileDialogAnswer {
    bool chosen = false;  // false: cancelled (or failed)
    bool failed = false;  // the dialog could not be shown
    std::string path;
    int filterIndex = 0;         // the entry picked, 1-based; 0 when none
    bool checkBoxState = false;  // as the dialog closed, chosen or not
};

class VFileDialogBackend {
  public:
    virtual ~VFileDialogBackend() = default;
    virtual VFileDialogAnswer run(const VFileDialogRequest& request) = 0;
};

// Runs the dialog through the installed backend (the windowed one unless a
// test installed another).
VFileDialogAnswer runFileDialog(const VFileDialogRequest& request);

// Installs a backend (null: the windowed one); returns the previous one.
std::unique_ptr<VFileDialogBackend> setFileDialogBackend(std::unique_ptr<VFileDialogBackend> b);

// A backend that answers with a function (for tests).
class ScriptedFileDialog : public VFileDialogBackend {
  public:
    using Script = std::function<VFileDialogAnswer(const VFileDialogRequest&)>;
    explicit ScriptedFileDialog(Script script) : script_(std::move(script)) {}
    VFileDialogAnswer run(const VFileDialogRequest& request) override { return script_(request); }

  private:
    Script script_;
};
