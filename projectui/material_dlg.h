#pragma once

// The Materials dialog: adds, deletes and edits the project's materials on
// working copies; OK validates every name and applies the changes in one
// pass (re-applying changed materials to their users). Entry 0, the
// project's default material, is shown but cannot be edited. Runs modally
// inside its constructor; GetCurrent is -1 after Cancel.

#include "windows/oru_dialog.h"

#include <memory>
#include <vector>

class Material;
class Project;
class SelectionView;
class ThumbWheel;
class VButton;
class VComboBox;
class VEditLine;
class VGroupBox;
class VListBox;
class VRadioGroup;

class MaterialDlg : public OruDialog {
    VANTREL_CLASS(MaterialDlg)

  public:
    MaterialDlg();
    MaterialDlg(VWindow* parent, SelectionView* view, Project* project);
    ~MaterialDlg() override;

    int GetCurrent() const { return current; }
    int close() override;

  private:
    struct Entry {
        std::unique_ptr<Material> copy;
        Material* source = nullptr;  // the project's, null for a new entry
    };
    void Fill();
    void Select(int a);
    void ShowMaterial(const Material& m, bool locked);
    void RadioPressed();
    void SaveShown();
    void NameChanged();
    void ListSelected();
    void Add();
    void Delete();
    void Ok();
    void Cancel();

    Project* project = nullptr;
    SelectionView* view = nullptr;
    std::vector<Entry> entries;
    int current = -1;
    int nameNotify = 0;
    std::unique_ptr<VListBox> list;
    std::unique_ptr<VEditLine> nameField;
    std::unique_ptr<VButton> addButton, deleteButton, okButton, cancelButton, helpButton;
    std::unique_ptr<VGroupBox> diffuseBox;
    std::unique_ptr<VRadioGroup> diffuseType;
    std::unique_ptr<VComboBox> photoCombo;
    std::unique_ptr<ThumbWheel> colours[9];
    std::unique_ptr<ThumbWheel> shininess;
};

VANTREL_CLASS_RECORD(MaterialDlg);
