#pragma once

// The Object Properties dialog: gives a material and a group/layer name to
// the objects of one of eight scopes at once (the selection, all objects,
// the project's current values for new objects, or all objects of one
// kind), and opens the Materials and Group Layer Names dialogs. Runs
// modally inside its constructor.

#include "windows/oru_dialog.h"

#include <memory>
#include <vector>

class ChangeAgent;
class Project;
class SelectionView;
class VButton;
class VComboBox;
class VGroupBox;
class VObject;
class VOrdCollect;
class VRadioGroup;
class VTextBox;

class ObjectProperties : public OruDialog {
    VANTREL_CLASS(ObjectProperties)

  public:
    static constexpr int kScopes = 8;
    enum Scope {
        kSelected = 0,
        kExisting = 1,
        kNew = 2,
        kPoints = 3,
        kLines = 4,
        kCylinders = 5,
        kSurfaces = 6,
        kSurfaceDrawing = 7
    };

    ObjectProperties();
    // The selection (not owned) may be null or empty.
    ObjectProperties(SelectionView* pwin, Project* project, ChangeAgent* agent,
                     VOrdCollect* selection);
    ~ObjectProperties() override;

    int close() override;

  private:
    struct ScopeRecord {
        std::vector<VObject*> members;  // not owned
        int materialIndex = -1;
        int nameIndex = -1;
        int materialChanged = 0;
        int nameChanged = 0;
    };
    void FillMaterials();
    void FillNames();
    void Gather();
    void Merge(VObject* object, ScopeRecord& scope);
    void ShowScope();
    void MaterialPicked();
    void NamePicked();
    void MaterialsPressed();
    void NamesPressed();
    void Ok();
    void Cancel();

    Project* project = nullptr;
    SelectionView* pwin = nullptr;
    ChangeAgent* changeAgent = nullptr;
    VOrdCollect* selection = nullptr;
    ScopeRecord scopes[kScopes];
    std::unique_ptr<VGroupBox> scopeBox;
    std::unique_ptr<VRadioGroup> scopeRadios;
    std::unique_ptr<VTextBox> countText;
    std::unique_ptr<VComboBox> materialCombo, nameCombo;
    std::unique_ptr<VButton> materialsButton, namesButton, okButton, cancelButton, helpButton;
};

VANTREL_CLASS_RECORD(ObjectProperties);
