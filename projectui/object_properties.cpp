/*
 * Collects the project's objects into scopes and assigns a picked material or name to the members
 * of a scope. Gather builds the records through Merge, which reduces each scope to one index per
 * combo, or -1 when its members differ. ShowScope displays the record of the chosen radio button,
 * and the pick handlers only write to that record until Ok applies it. Combo rows match positions
 * in the project's collections, so after an accepted nested dialog the combo is refilled, the
 * scopes are gathered again and the display is refreshed, in that order.
 */
#include "projectui/object_properties.h"

#include <cstdio>
#include <memory>
#include <string>

#include "features/feature.h"
#include "features/feature_collection.h"
#include "features/line.h"
#include "features/material.h"
#include "features/object_name.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "features/surface_point.h"
#include "fitting/cylinder.h"
#include "model/project.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_group_box.h"
#include "platform/views/gui/v_radio_group.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "projectui/material_dlg.h"
#include "projectui/object_name_dlg.h"
#include "projectui/selection_view.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/change_agent.h"

VANTREL_DEFINE_CLASS(ObjectProperties, OruDialog)

namespace {
// Index the gathering starts from: nothing merged yet.
constexpr int kNothingGathered = -10;
}  // namespace

ObjectProperties::ObjectProperties() = default;

// The base class is initialised before the body can check view, hence the null test in its
// argument. An empty selection is stored as null, so one test decides whether the dialog opens on
// kSelected or kNew.
ObjectProperties::ObjectProperties(SelectionView* view, Project* p, ChangeAgent* agent,
                                   VOrdCollect* chosen)
    : OruDialog("ObjectProperties", view ? view->DialogParent() : nullptr),
      project(p),
      pwin(view),
      changeAgent(agent),
      selection(chosen && chosen->count() > 0 ? chosen : nullptr) {
    if (!(project && pwin)) AssertionFailure("project && pwin", __FILE__, __LINE__);
    scopeBox = std::make_unique<VGroupBox>(10, this);
    // Radio button n stands for Scope value n, so the buttons must follow the enum order.
    scopeRadios = std::make_unique<VRadioGroup>(this, ids::kScopeFirst, kScopes, scopeBox.get());
    countText = std::make_unique<VTextBox>(ids::kScopeCount, this);
    materialCombo = std::make_unique<VComboBox>(ids::kPropertiesMaterial, this);
    nameCombo = std::make_unique<VComboBox>(ids::kPropertiesName, this);
    materialsButton = std::make_unique<VButton>(ids::kPropertiesMaterials, this);
    namesButton = std::make_unique<VButton>(ids::kPropertiesNames, this);
    okButton = std::make_unique<VButton>(ids::kPropertiesOk, this);
    cancelButton = std::make_unique<VButton>(ids::kPropertiesCancel, this);
    helpButton = std::make_unique<VButton>(ids::kPropertiesHelp, this);
    scopeRadios->uponChange(this, &ObjectProperties::ShowScope);
    materialCombo->uponSelect(this, &ObjectProperties::MaterialPicked);
    nameCombo->uponSelect(this, &ObjectProperties::NamePicked);
    materialsButton->uponClick(this, &ObjectProperties::MaterialsPressed);
    namesButton->uponClick(this, &ObjectProperties::NamesPressed);
    okButton->uponClick(this, &ObjectProperties::Ok);
    cancelButton->uponClick(this, &ObjectProperties::Cancel);
    helpButton->uponClick([this] { ShowHelpKey(ids::kHelpObjectProperties); });
    setHelpContext(ids::kHelpObjectProperties);
    ApplyBackground();
    SetShades(200, 1);

    FillMaterials();
    FillNames();
    Gather();
    scopeRadios->select(selection ? kSelected : kNew);
    ShowScope();
    runModal();
}

ObjectProperties::~ObjectProperties() = default;

void ObjectProperties::FillMaterials() {
    materialCombo->clear();
    for (VObject* o : *project->GetMaterials())
        materialCombo->add(static_cast<Material*>(o)->GetName().str());
}

void ObjectProperties::FillNames() {
    nameCombo->clear();
    for (VObject* o : *project->GetObjectNames())
        nameCombo->add(static_cast<ObjectName*>(o)->GetName().str());
}

// An object is merged once for each scope it belongs to: a selected cylinder is in kSelected,
// kExisting and kCylinders. Starting from fresh records also discards picks not yet applied.
void ObjectProperties::Gather() {
    for (ScopeRecord& s : scopes) s = ScopeRecord{{}, kNothingGathered, kNothingGathered, 0, 0};
    VOrdCollect* names = project->GetObjectNames();
    VOrdCollect* materials = project->GetMaterials();
    ObjectName* currentName = project->GetCurrentObjectName();
    Material* currentMaterial = project->GetCurrentMaterial();
    // kNew has no members; it shows the project's current values, and row 0 is used when none is
    // set.
    scopes[kNew].nameIndex = currentName ? names->indexOfSame(currentName) : 0;
    scopes[kNew].materialIndex = currentMaterial ? materials->indexOfSame(currentMaterial) : 0;
    if (selection)
        for (VObject* o : *selection) Merge(o, scopes[kSelected]);
    for (VObject* o : *project->GetFeatures()) {
        if (!o) continue;
        Merge(o, scopes[kExisting]);
        if (o->isA(LineCls))
            Merge(o,
                  scopes[static_cast<Line*>(o)->GetKind() == Line::kSurfaceDrawn ? kSurfaceDrawing
                                                                                 : kLines]);
        else if (o->isA(SurfaceElementCls))
            Merge(o, scopes[kSurfaces]);
        else if (o->isA(CylinderCls))
            Merge(o, scopes[kCylinders]);
    }
    // The returned collection belongs to this method and is freed at its end, while members keeps
    // the point pointers for Ok.
    std::unique_ptr<VOrdCollect> points(project->AllObjectPoints());
    for (VObject* o : *points) {
        if (!o) continue;
        Merge(o, scopes[kExisting]);
        Merge(o, scopes[o->isA(SurfacePointCls) ? kSurfaceDrawing : kPoints]);
    }
    // Empty scopes still hold kNothingGathered, which is not a row; -1 means no choice.
    for (int i = 0; i < kScopes; ++i)
        if (i != kNew && scopes[i].members.empty())
            scopes[i].materialIndex = scopes[i].nameIndex = -1;
}

// Adds the object to the scope and folds its two values into the scope's indices. An object
// without a material or name counts as having entry 0, so the project's collections must not be
// empty.
void ObjectProperties::Merge(VObject* object, ScopeRecord& scope) {
    VANTREL_ASSERT(object);
    Material* material = nullptr;
    ObjectName* name = nullptr;
    if (object->isA(FeatureCls)) {
        material = static_cast<Feature*>(object)->GetMaterial();
        name = static_cast<Feature*>(object)->GetObjectName();
    } else if (object->isA(ObjectPointCls)) {
        material = static_cast<ObjectPoint*>(object)->GetMaterial();
        name = static_cast<ObjectPoint*>(object)->GetObjectName();
    }
    VOrdCollect* names = project->GetObjectNames();
    VOrdCollect* materials = project->GetMaterials();
    if (!name) name = static_cast<ObjectName*>(names->idAt(0));
    if (!material) material = static_cast<Material*>(materials->idAt(0));
    if (!(name && material)) AssertionFailure("objName && mat", __FILE__, __LINE__);
    scope.members.push_back(object);
    // -1 is final: positions 0, 0, 1, 0 take the index from -10 to 0, 0, -1 and -1.
    auto merge = [](int& index, int position) {
        if (index == -1) return;
        if (index == kNothingGathered)
            index = position;
        else if (index != position)
            index = -1;
    };
    merge(scope.nameIndex, names->indexOfSame(name));
    merge(scope.materialIndex, materials->indexOfSame(material));
}

void ObjectProperties::ShowScope() {
    const int shown = scopeRadios->selection();
    if (shown < 0 || shown >= kScopes) return;
    const ScopeRecord& s = scopes[shown];
    const int count = static_cast<int>(s.members.size());
    char text[128];
    // The string for scope n has the id kScopeSelected + n, so the ids must be consecutive in enum
    // order. Text beyond 127 characters is cut off.
    std::snprintf(text, sizeof text, win32::loadString(ids::kScopeSelected + shown).c_str(), count);
    countText->setText(text);
    // kNew has zero members but can still be edited.
    const bool on = count > 0 || shown == kNew;
    materialCombo->enable(on);
    nameCombo->enable(on);
    materialsButton->enable(on);
    namesButton->enable(on);
    materialCombo->select(on ? s.materialIndex : -1);
    nameCombo->select(on ? s.nameIndex : -1);
}

// Sets a flag as well, because the index alone cannot tell a user's choice from a gathered value.
// Ok skips a scope with neither flag set.
void ObjectProperties::MaterialPicked() {
    const int shown = scopeRadios->selection();
    if (shown < 0 || shown >= kScopes) return;
    scopes[shown].materialIndex = materialCombo->selectedIndex();
    scopes[shown].materialChanged = 1;
}

void ObjectProperties::NamePicked() {
    const int shown = scopeRadios->selection();
    if (shown < 0 || shown >= kScopes) return;
    scopes[shown].nameIndex = nameCombo->selectedIndex();
    scopes[shown].nameChanged = 1;
}

// The dialog has already run when its constructor returns, so GetCurrent gives the outcome at
// once. Cancel there leaves the picks made here alone; acceptance discards them, because Gather
// resets the scopes.
void ObjectProperties::MaterialsPressed() {
    MaterialDlg dialog(this, pwin, project);
    if (dialog.GetCurrent() < 0) return;
    FillMaterials();
    Gather();
    ShowScope();
    if (changeAgent) changeAgent->SetModified();
}

// Deleting name 1 moves name 2 to row 1, so old indices would point to the wrong name. The project
// has changed by now, so it is marked modified here and not left to Ok, which may never be
// pressed.
void ObjectProperties::NamesPressed() {
    ObjectNameDlg dialog(this, pwin, project);
    if (dialog.GetCurrent() < 0) return;
    FillNames();
    Gather();
    ShowScope();
    if (changeAgent) changeAgent->SetModified();
}

// Applies scopes in enum order, so a later one wins for shared objects: with steel picked under
// kExisting (1) and glass under kLines (4), the members of kLines end with glass and the other
// existing objects with steel.
void ObjectProperties::Ok() {
    pwin->SuspendChildUpdates();
    VOrdCollect* names = project->GetObjectNames();
    VOrdCollect* materials = project->GetMaterials();
    for (int i = 0; i < kScopes; ++i) {
        ScopeRecord& s = scopes[i];
        if (!s.materialChanged && !s.nameChanged) continue;
        // Null means leave the name as it is, so picking only a material does not overwrite names.
        auto* name = s.nameChanged && s.nameIndex >= 0 && s.nameIndex < names->count()
                         ? static_cast<ObjectName*>(names->idAt(s.nameIndex))
                         : nullptr;
        auto* material =
            s.materialChanged && s.materialIndex >= 0 && s.materialIndex < materials->count()
                ? static_cast<Material*>(materials->idAt(s.materialIndex))
                : nullptr;
        if (i == kNew) {
            if (name) project->SetCurrentObjectName(name);
            if (material) project->SetCurrentMaterial(material);
        } else {
            for (VObject* o : s.members) {
                if (o->isA(FeatureCls)) {
                    if (name) static_cast<Feature*>(o)->SetObjectName(name);
                    if (material) static_cast<Feature*>(o)->SetMaterial(material);
                } else if (o->isA(ObjectPointCls)) {
                    if (name) static_cast<ObjectPoint*>(o)->SetObjectName(name);
                    if (material) static_cast<ObjectPoint*>(o)->SetMaterial(material);
                }
            }
        }
        if (changeAgent) changeAgent->SetModified();
    }
    pwin->ResumeChildUpdates();
    stop();
}

// Picks live only in scopes, so there is nothing to undo. Changes accepted in the names dialog
// stay.
void ObjectProperties::Cancel() {
    stop();
}

int ObjectProperties::close() {
    Cancel();
    return 1;
}
