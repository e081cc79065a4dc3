#pragma once

// The Group Layer Names dialog: adds, deletes, renames the project's object
// names and sets their smooth shading, on working copies applied by OK.
// Entry 0, the project's default name, cannot be edited. Runs modally
// inside its constructor; GetCurrent is -1 after Cancel.

#include "windows/oru_dialog.h"

#include <memory>
#include <vector>

class ObjectName;
class Project;
class SelectionView;
class VButton;
class VCheckBox;
class VEditLine;
class VListBox;

class ObjectNameDlg : public OruDialog {
    VANTREL_CLASS(ObjectNameDlg)

  public:
    ObjectNameDlg();
    ObjectNameDlg(VWindow* parent, SelectionView* view, Project* project);
    ~ObjectNameDlg() override;

    int GetCurrent() const { return current; }
    int close() override;

  private:
    struct Entry {
        std::unique_ptr<ObjectName> copy;
        ObjectName* source = nullptr;  // the project's, null for a new entry
    };
    void Select(int a);
    void NameChanged();
    void SmoothChanged();
    void ListSelected();
    void Add();
    void Delete();
    void Ok();
    void Cancel();

    Project* project = nullptr;
    SelectionView* view = nullptr;
    std::vector<Entry> entries;
    int current = -1;
    int notify = 0;
    std::unique_ptr<VListBox> list;
    std::unique_ptr<VEditLine> nameField;
    std::unique_ptr<VCheckBox> smooth;
    std::unique_ptr<VButton> addButton, deleteButton, okButton, cancelButton, helpButton;
};

VANTREL_CLASS_RECORD(ObjectNameDlg);
