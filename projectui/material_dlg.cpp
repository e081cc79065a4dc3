/*
 * Edits a project's materials on copies and brings the project in line with them in Ok. Fill makes
 * one entry per material, and list index and entries index must stay equal from then on. Select is
 * the one way to change the shown entry: it first calls SaveShown to move the controls into the
 * copy at current, then loads the new one. Names take another path, going into the copy through
 * NameChanged as they are typed. A current of 0 marks the locked default material, and -1 means
 * that nothing is shown or the dialog was cancelled.
 */
#include "projectui/material_dlg.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "features/colour.h"
#include "features/material.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_group_box.h"
#include "platform/views/gui/v_list_box.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_radio_group.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "projectui/name_rules.h"
#include "projectui/selection_view.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "windows/thumb_wheel.h"

VANTREL_DEFINE_CLASS(MaterialDlg, OruDialog)

namespace {
// A colour component as typed: truncated toward zero and held to 0..255.
unsigned char Component(double v) {
    // Written as a negated test so that NaN also gives 0. Both limits are checked before the cast,
    // which is undefined for values the type cannot hold: -3 gives 0, 12.9 gives 12 and 300 gives
    // 255.
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<unsigned char>(v);
}
}  // namespace

MaterialDlg::MaterialDlg() = default;

MaterialDlg::MaterialDlg(VWindow* parent, SelectionView* v, Project* p)
    : OruDialog("MaterialDlg", parent), project(p), view(v) {
    VANTREL_ASSERT(project);
    list = std::make_unique<VListBox>(ids::kMaterialList, this);
    nameField = std::make_unique<VEditLine>(ids::kMaterialName, this);
    addButton = std::make_unique<VButton>(ids::kMaterialAdd, this);
    deleteButton = std::make_unique<VButton>(ids::kMaterialDelete, this);
    okButton = std::make_unique<VButton>(ids::kMaterialOk, this);
    cancelButton = std::make_unique<VButton>(ids::kMaterialCancel, this);
    helpButton = std::make_unique<VButton>(ids::kMaterialHelp, this);
    diffuseBox = std::make_unique<VGroupBox>(41, this);
    diffuseType = std::make_unique<VRadioGroup>(this, ids::kMaterialFixed, 3, diffuseBox.get());
    photoCombo = std::make_unique<VComboBox>(ids::kMaterialPhoto, this);
    for (int i = 0; i < 9; ++i) {
        // The nine wheels have consecutive ids, three each for diffuse, specular and emissive, in
        // the order red, green, blue. The red of specular is therefore wheel 3.
        colours[i] =
            std::make_unique<ThumbWheel>(ids::kMaterialDiffuseRed + i, this, 0, 1.0, 1.0, 0.0);
        colours[i]->SetMinimum(0.0);
        colours[i]->SetMaximum(255.0);
    }
    shininess = std::make_unique<ThumbWheel>(ids::kMaterialShininess, this, 2, 0.01, 0.1, 0.5);
    shininess->SetMinimum(0.0);
    shininess->SetMaximum(1.0);

    list->uponSelect(this, &MaterialDlg::ListSelected);
    nameField->uponChange(this, &MaterialDlg::NameChanged);
    addButton->uponClick(this, &MaterialDlg::Add);
    deleteButton->uponClick(this, &MaterialDlg::Delete);
    okButton->uponClick(this, &MaterialDlg::Ok);
    cancelButton->uponClick(this, &MaterialDlg::Cancel);
    helpButton->uponClick([this] { ShowHelpKey(ids::kHelpMaterials); });
    setHelpContext(ids::kHelpMaterials);
    diffuseType->uponChange(this, &MaterialDlg::RadioPressed);

    ApplyBackground();
    SetShades(201, 3);
    Fill();
    if (!entries.empty()) Select(0);
    runModal();
}

MaterialDlg::~MaterialDlg() = default;

void MaterialDlg::Fill() {
    list->clear();
    entries.clear();
    VOrdCollect* materials = project->GetMaterials();
    for (VObject* o : *materials) {
        auto* m = static_cast<Material*>(o);
        entries.push_back({std::make_unique<Material>(*m), m});
        list->add(m->GetName().str());
    }
    photoCombo->clear();
    // Entry 0 stands for no particular photograph, so photograph k of the collection is entry k +
    // 1. ShowMaterial and SaveShown both rely on this shift.
    photoCombo->add(win32::loadString(ids::kByQuality));
    for (VObject* o : *project->GetPhotoCollection()->GetPhotographs()) {
        char text[32];
        std::snprintf(text, sizeof text, " %d", static_cast<Photograph*>(o)->GetNumber());
        photoCombo->add(text);
    }
}

void MaterialDlg::Select(int a) {
    // Must come first, while current and the controls still belong to the old entry.
    SaveShown();
    VANTREL_ASSERT(a >= 0 && a < static_cast<int>(entries.size()));
    Material* copy = entries[a].copy.get();
    VANTREL_ASSERT(copy);
    // Keeps NameChanged from treating the text set below as typing. It stays 0 for entry 0, whose
    // name is read-only.
    nameNotify = 0;
    nameField->setReadOnly(false);
    nameField->setText(copy->GetName().str());
    ShowMaterial(*copy, a == 0);
    list->select(a);
    if (a != 0) {
        VNotifier::instance()->setFocusTo(nameField.get());
        nameField->selectAll();
        deleteButton->enable();
        nameNotify = 1;
    } else {
        nameField->setReadOnly(true);
        deleteButton->disable();
    }
    current = a;
}

// Enables all controls, fills them and, for a locked material, disables them again. The disabling
// has to come last because RadioPressed enables the photograph list and the diffuse wheels.
void MaterialDlg::ShowMaterial(const Material& m, bool locked) {
    diffuseBox->enable();
    for (int i = 0; i < 3; ++i) diffuseType->enableItem(i, true);
    photoCombo->enable();
    for (auto& c : colours) c->Enable();
    shininess->Enable();
    const int type = m.GetDiffuseType();
    diffuseType->select(type == Material::PhotoTexture ? 1 : type == Material::PhotoColor ? 2 : 0);
    RadioPressed();
    // Stays 0 when the material has no photograph or the collection no longer holds it.
    int entry = 0;
    if (Photograph* photo = m.GetPhotograph()) {
        const int at = project->GetPhotoCollection()->GetPhotographs()->indexOfSame(photo);
        if (at >= 0) entry = at + 1;
    }
    photoCombo->select(entry);
    Colour ambient, diffuse, specular, emissive;
    double shine = 0.0;
    m.GetColours(ambient, diffuse, specular, emissive, shine);
    // Ambient is left out, as the dialog has no control for it.
    const Colour* shown[3] = {&diffuse, &specular, &emissive};
    for (int c = 0; c < 3; ++c) {
        colours[3 * c]->SetValue(shown[c]->Red(), 0);
        colours[3 * c + 1]->SetValue(shown[c]->Green(), 0);
        colours[3 * c + 2]->SetValue(shown[c]->Blue(), 0);
    }
    shininess->SetValue(shine, 0);
    if (!locked) return;
    diffuseBox->disable();
    for (int i = 0; i < 3; ++i) diffuseType->enableItem(i, false);
    photoCombo->disable();
    for (auto& c : colours) c->Disable();
    shininess->Disable();
}

void MaterialDlg::RadioPressed() {
    photoCombo->enable();
    for (int i = 0; i < 3; ++i) colours[i]->Enable();
    // A fixed colour, radio item 0, uses no photograph.
    if (diffuseType->selection() == 0) photoCombo->disable();
}

// Moves the controls, except the name, into the copy at current. It does nothing for entry 0,
// which cannot be edited, or for -1, when no entry is shown.
void MaterialDlg::SaveShown() {
    if (current <= 0 || current >= static_cast<int>(entries.size())) return;
    Material* copy = entries[current].copy.get();
    // In the order of the radio items, matching the selection made in ShowMaterial.
    const int types[3] = {Material::FixedColor, Material::PhotoTexture, Material::PhotoColor};
    const int chosen = diffuseType->selection();
    copy->SetDiffuseType(types[chosen >= 0 && chosen < 3 ? chosen : 0]);
    Photograph* photo = nullptr;
    const int k = photoCombo->selectedIndex();
    ChangableCollection* photos = project->GetPhotoCollection()->GetPhotographs();
    // Entry 0, no selection or an index past the collection leaves the photograph null.
    if (k > 0 && k - 1 < photos->count()) photo = static_cast<Photograph*>(photos->idAt(k - 1));
    copy->SetPhotograph(photo);
    Colour c[3];
    for (int i = 0; i < 3; ++i) {
        for (auto& wheel : colours) wheel->Commit();
        c[i] =
            Colour(Component(colours[3 * i]->GetValue()), Component(colours[3 * i + 1]->GetValue()),
                   Component(colours[3 * i + 2]->GetValue()));
    }
    shininess->Commit();
    // The first colour is ambient, written as a constant grey because the user cannot set it here.
    copy->SetColours(Colour(84, 84, 84), c[0], c[1], c[2], shininess->GetValue());
}

// Writes each change of the name into the copy and the list at once, so SaveShown need not handle
// names. Validity is checked only in Ok, which lets a name be unfinished while it is typed.
void MaterialDlg::NameChanged() {
    if (!nameNotify || current <= 0) return;
    const std::string text = nameField->getText();
    entries[current].copy->SetName(text.c_str());
    nameNotify = 0;
    list->replaceAt(current, text);
    list->select(current);
    nameNotify = 1;
}

void MaterialDlg::ListSelected() {
    const int a = list->selectedIndex();
    // A click on the entry already shown is ignored, so its controls are not loaded again.
    if (a >= 0 && a != current) Select(a);
}

void MaterialDlg::Add() {
    auto m = std::make_unique<Material>();
    m->SetName(win32::loadString(ids::kNewMaterialName).c_str());
    list->add(m->GetName().str());
    entries.push_back({std::move(m), nullptr});
    // Current still names the old entry, whose controls are saved on the way; appending has not
    // shifted its index.
    Select(static_cast<int>(entries.size()) - 1);
}

// Removes only the copy. Ok later finds that the project's material has no entry left and deletes
// it there.
void MaterialDlg::Delete() {
    if (current <= 0) return;
    entries.erase(entries.begin() + current);
    list->removeAt(current);
    current = -1;  // nothing shown is kept for the deleted entry
    Select(0);
}

void MaterialDlg::Ok() {
    SaveShown();
    std::vector<std::string> names;
    for (const Entry& e : entries) names.push_back(e.copy->GetName().str());
    // Nothing in the project has changed yet and the view is not suspended, so the dialog can
    // simply stay open for corrections.
    if (ReportInvalidNames(names) > 0) return;

    if (view) view->SuspendChildUpdates();
    VOrdCollect* materials = project->GetMaterials();
    // Runs backwards so that removing a material does not shift those still to be visited.
    for (int i = materials->count() - 1; i >= 0; --i) {
        auto* m = static_cast<Material*>(materials->idAt(i));
        bool kept = false;
        for (const Entry& e : entries) kept = kept || e.source == m;
        if (kept) continue;
        // Users of the material are released before it is deleted, or they would keep a pointer to
        // freed memory.
        project->ReplaceMaterial(m, nullptr);
        // New points and features must not receive a deleted material.
        if (project->GetCurrentMaterial() == m) project->SetCurrentMaterial(nullptr);
        materials->removeSame(m);
        delete m;
    }
    for (Entry& e : entries) {
        if (!e.source) {
            materials->add(new Material(*e.copy));
        } else if (e.source->isEqual(e.copy.get())) {
            e.source->SetName(e.copy->GetName());
        } else {
            e.source->CopyFrom(*e.copy);
            // Replacing the material by itself applies its new contents to its users; the object,
            // and so their pointers, stay the same.
            project->ReplaceMaterial(e.source, e.source);
        }
    }
    // GetCurrent reports -1 only for a cancelled dialog, so a confirmed one must end at 0 or
    // above.
    if (current < 0) current = 0;
    stop();
    if (view) view->ResumeChildUpdates();
}

void MaterialDlg::Cancel() {
    // The copies go with the dialog and the project was never touched, so only the result has to
    // be marked.
    current = -1;
    stop();
}

// Closing the window counts as Cancel, so it too makes GetCurrent return -1.
int MaterialDlg::close() {
    Cancel();
    return 1;
}
