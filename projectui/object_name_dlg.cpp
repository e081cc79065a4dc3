/*
 * Edits a private copy of each object name and writes the copies back to the project in one pass.
 * Entry i and list row i describe the same name, so adding and deleting change both together.
 * Select loads an entry into the controls, and the change handlers store edits in the copy at
 * current. Ok checks the names, removes project names that no entry points to, then adds or
 * updates the rest.
 */
#include "projectui/object_name_dlg.h"

#include <string>

#include "features/object_name.h"
#include "model/project.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_list_box.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/v_ord_collect.h"
#include "projectui/name_rules.h"
#include "projectui/selection_view.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"

VANTREL_DEFINE_CLASS(ObjectNameDlg, OruDialog)

ObjectNameDlg::ObjectNameDlg() = default;

// Controls, handlers and entries must be ready before runModal, since the handlers run while this
// constructor is still executing.
ObjectNameDlg::ObjectNameDlg(VWindow* parent, SelectionView* v, Project* p)
    : OruDialog("ObjectNameDlg", parent), project(p), view(v) {
    VANTREL_ASSERT(project);
    list = std::make_unique<VListBox>(ids::kNameList, this);
    nameField = std::make_unique<VEditLine>(ids::kNameField, this);
    smooth = std::make_unique<VCheckBox>(ids::kNameSmooth, this);
    addButton = std::make_unique<VButton>(ids::kNameAdd, this);
    deleteButton = std::make_unique<VButton>(ids::kNameDelete, this);
    okButton = std::make_unique<VButton>(ids::kNameOk, this);
    cancelButton = std::make_unique<VButton>(ids::kNameCancel, this);
    helpButton = std::make_unique<VButton>(ids::kNameHelp, this);
    list->uponSelect(this, &ObjectNameDlg::ListSelected);
    nameField->uponChange(this, &ObjectNameDlg::NameChanged);
    smooth->uponClick(this, &ObjectNameDlg::SmoothChanged);
    addButton->uponClick(this, &ObjectNameDlg::Add);
    deleteButton->uponClick(this, &ObjectNameDlg::Delete);
    okButton->uponClick(this, &ObjectNameDlg::Ok);
    cancelButton->uponClick(this, &ObjectNameDlg::Cancel);
    helpButton->uponClick([this] { ShowHelpKey(ids::kHelpObjectNames); });
    setHelpContext(ids::kHelpObjectNames);
    ApplyBackground();
    SetShades(201, 1);

    for (VObject* o : *project->GetObjectNames()) {
        auto* name = static_cast<ObjectName*>(o);
        entries.push_back({std::make_unique<ObjectName>(*name), name});
        list->add(name->GetName().str());
    }
    if (!entries.empty()) Select(0);
    runModal();
}

ObjectNameDlg::~ObjectNameDlg() = default;

// Needs an index inside entries. notify stays 0 while the controls are filled, because current
// still names the previous entry and an edit reported then would be stored in the wrong copy. It
// also stays 0 for entry 0, whose controls are locked.
void ObjectNameDlg::Select(int a) {
    VANTREL_ASSERT(a >= 0 && a < static_cast<int>(entries.size()));
    ObjectName* copy = entries[a].copy.get();
    VANTREL_ASSERT(copy);
    notify = 0;
    nameField->setReadOnly(false);
    nameField->setText(copy->GetName().str());
    smooth->check(copy->IsSmooth() != 0);
    list->select(a);
    if (a != 0) {
        VNotifier::instance()->setFocusTo(nameField.get());
        nameField->selectAll();
        deleteButton->enable();
        smooth->enable();
        notify = 1;
    } else {
        nameField->setReadOnly(true);
        deleteButton->disable();
        smooth->disable();
    }
    current = a;
}

void ObjectNameDlg::NameChanged() {
    if (!notify || current <= 0) return;
    const std::string text = nameField->getText();
    entries[current].copy->SetName(text.c_str());
    notify = 0;
    list->replaceAt(current, text);
    list->select(current);
    notify = 1;
}

void ObjectNameDlg::SmoothChanged() {
    if (!notify || current <= 0) return;
    entries[current].copy->SetSmooth(smooth->isChecked() ? 1 : 0);
}

void ObjectNameDlg::ListSelected() {
    const int a = list->selectedIndex();
    if (a >= 0 && a != current) Select(a);
}

void ObjectNameDlg::Add() {
    auto name = std::make_unique<ObjectName>(VString("newName"));
    list->add(name->GetName().str());
    entries.push_back({std::move(name), nullptr});
    Select(static_cast<int>(entries.size()) - 1);
}

// Drops only the working entry; the project's object lives on until Ok, so Cancel can still keep
// it. Deleting row 1 of three moves row 2 to 1 in both the vector and the list.
void ObjectNameDlg::Delete() {
    if (current <= 0) return;
    entries.erase(entries.begin() + current);
    list->removeAt(current);
    Select(0);
}

void ObjectNameDlg::Ok() {
    std::vector<std::string> names;
    for (const Entry& e : entries) names.push_back(e.copy->GetName().str());
    // Returning before SuspendChildUpdates leaves the dialog open, the project untouched and the
    // suspend and resume calls paired.
    if (ReportInvalidNames(names) > 0) return;

    if (view) view->SuspendChildUpdates();
    VOrdCollect* objectNames = project->GetObjectNames();
    // Walks backwards so that a removal does not shift the positions still to be visited.
    for (int i = objectNames->count() - 1; i >= 0; --i) {
        auto* name = static_cast<ObjectName*>(objectNames->idAt(i));
        bool kept = false;
        for (const Entry& e : entries) kept = kept || e.source == name;
        if (kept) continue;
        // Users must let go of the pointer before the object is deleted below.
        project->ReplaceObjectName(name, nullptr);
        // New points and features must not receive a deleted name.
        if (project->GetCurrentObjectName() == name) project->SetCurrentObjectName(nullptr);
        objectNames->removeSame(name);
        delete name;
    }
    for (Entry& e : entries) {
        // A new entry has no source. The project gets an object of its own, because the entry's
        // copy is freed with the dialog.
        if (!e.source) {
            objectNames->add(new ObjectName(*e.copy));
        } else if (e.source->isEqual(e.copy.get())) {
            e.source->SetName(e.copy->GetName());
        } else {
            e.source->CopyFrom(*e.copy);
            // Passing the same pointer twice keeps the users on this name while its changed
            // settings are re-applied to them.
            project->ReplaceObjectName(e.source, e.source);
        }
    }
    // GetCurrent must not be negative after OK, even when there was no entry to select.
    if (current < 0) current = 0;
    stop();
    if (view) view->ResumeChildUpdates();
}

void ObjectNameDlg::Cancel() {
    current = -1;
    stop();
}

int ObjectNameDlg::close() {
    Cancel();
    return 1;
}
