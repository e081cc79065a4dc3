/*
 * Edits the properties of the project's photographs on copies and writes them back together. The
 * constructor fills one Record per photograph, shows them in a table and runs the dialog; Changed
 * stores the controls in the selected record, and BuildTable and ShowRecord bring records back to
 * the screen. Ok first tests the changed records and applies them only if they all pass, while
 * Cancel just drops them. Records hold a camera as its position in the combo box, so the positions
 * have to be worked out again when that list is refilled. The updating flag keeps the code's own
 * changes to controls from being taken for the user's.
 */
#include "projectui/photo_prop_dlg.h"

#include <cstdio>
#include <string>
#include <vector>

#include "features/material.h"
#include "model/camera.h"
#include "projectui/cameras.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "projectui/photo_windows_owner.h"
#include "model/project.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_group_box.h"
#include "platform/views/gui/v_list_box.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_radio_group.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/change_agent.h"
#include "services/messages.h"
#include "windows/thumb_wheel.h"

VANTREL_DEFINE_CLASS(PhotoPropDlg, OruDialog)
PhotoWindowsOwner::~PhotoWindowsOwner() = default;

namespace {
// In the order of the solveFor boxes, whose item ids run on from kPhotoPropertiesFocal. ShowRecord
// and Changed use one index for both.
constexpr int kFlagBits[3] = {Photograph::kSolveFocal, Photograph::kSolvePrincipalPoint,
                              Photograph::kSolveAspect};

// A photograph without a station counts as not oriented.
bool stationOriented(Photograph* p) {
    return p->GetCameraStation() && p->GetCameraStation()->IsOriented();
}
}  // namespace

PhotoPropDlg::PhotoPropDlg() = default;

// The call doesn't return until the user has closed the dialog, so the pointers passed in have to
// stay valid that long. A project is required. A current photograph that is null or not found
// selects the first record.
PhotoPropDlg::PhotoPropDlg(PhotoWindowsOwner* ownerView, Project* p, Photograph* current,
                           VWindow* parent)
    : OruDialog("PhotoProperties", parent), owner(ownerView), project(p) {
    table = std::make_unique<VListBox>(ids::kPhotoPropertiesTable, this);
    numberText = std::make_unique<VTextBox>(2, this);
    cameraCombo = std::make_unique<VComboBox>(107, this);
    camerasButton = std::make_unique<VButton>(102, this);
    useBox = std::make_unique<VGroupBox>(61, this);
    useRadio = std::make_unique<VRadioGroup>(this, 62, 3, useBox.get());
    for (int i = 0; i < 3; ++i)
        solveFor[i] = std::make_unique<VCheckBox>(ids::kPhotoPropertiesFocal + i, this);
    quality = std::make_unique<ThumbWheel>(54, this, 0, 1.0, 1.0, 1.0);
    okButton = std::make_unique<VButton>(ids::kPhotoPropertiesOk, this);
    cancelButton = std::make_unique<VButton>(ids::kPhotoPropertiesCancel, this);
    helpButton = std::make_unique<VButton>(106, this);
    okButton->uponClick(this, &PhotoPropDlg::Ok);
    camerasButton->uponClick(this, &PhotoPropDlg::CamerasPressed);
    cancelButton->uponClick(this, &PhotoPropDlg::Cancel);
    helpButton->uponClick(this, &PhotoPropDlg::Help);
    setHelpContext(ids::kHelpPhotoProperties);
    table->uponSelect(this, &PhotoPropDlg::ListSelected);
    useRadio->uponChange(this, &PhotoPropDlg::Changed);
    for (auto& box : solveFor) box->uponClick(this, &PhotoPropDlg::Changed);
    cameraCombo->uponSelect(this, &PhotoPropDlg::Changed);
    quality->SetCallbacks(this, &PhotoPropDlg::Changed, &PhotoPropDlg::Changed);
    quality->SuppressReleaseCallback(0);
    ApplyBackground();
    SetShades(203, 3);
    updating = 0;

    // The controls already have their callbacks, so filling them could otherwise reach Changed or
    // ListSelected before the records are complete.
    updating = 1;
    FillCameras();
    PhotoCollection* pc = project ? project->GetPhotoCollection() : nullptr;
    if (!pc) AssertionFailure("pc", __FILE__, __LINE__);
    ChangableCollection* photos = pc->GetPhotographs();
    if (!photos) AssertionFailure("photos", __FILE__, __LINE__);
    for (VObject* o : *photos) {
        auto* photo = static_cast<Photograph*>(o);
        Record r;
        r.photograph = photo;
        r.number = photo->GetNumber();
        r.use = photo->GetUse();
        r.quality = photo->GetQuality();
        r.inverseFlags = photo->GetInverseFlags();
        // Stays -1 when the photograph has no camera or its name isn't in the list. The search
        // runs from the end, so of two equal names the later one is taken.
        r.cameraIndex = -1;
        if (Camera* camera = photo->GetCamera())
            for (int i = cameraCombo->count() - 1; i >= 0; --i)
                if (camera->GetName() == cameraCombo->textAt(i)) {
                    r.cameraIndex = i;
                    break;
                }
        records.push_back(r);
    }
    selected = 0;
    if (current)
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].photograph == current) selected = static_cast<int>(i);
    if (records.empty()) selected = -1;
    updating = 0;
    BuildTable();
    ShowRecord();
    runModal();
}

PhotoPropDlg::~PhotoPropDlg() = default;

// A name's position here is used as an index into the project's camera list in CameraChange, so
// the names must be added in that list's order and none left out.
void PhotoPropDlg::FillCameras() {
    cameraCombo->clear();
    for (const std::string& name : project->CameraNames()) cameraCombo->add(name);
}

// Rebuilds all rows and selects the current one again, which could call ListSelected; updating
// blocks that. The former value is put back instead of 0, so a caller that has set the flag itself
// keeps it.
void PhotoPropDlg::BuildTable() {
    const int was = updating;
    updating = 1;
    table->setRedraw(false);
    table->clear();
    table->add(win32::loadString(ids::kPhotoTableHeading));
    table->add("");
    for (const Record& r : records) {
        char number[24];
        // A changed record is marked with a star, so photograph 3 reads "3 *" once edited. Tabs
        // separate the columns.
        std::snprintf(number, sizeof number, r.changed ? "%d *" : "%d", r.number);
        std::string line = number;
        line += "\t";
        if (r.use == 0) line += win32::loadString(ids::kDoNotUse);
        if (r.use == 1) line += win32::loadString(ids::kUseAdjust);
        if (r.use == 2) line += win32::loadString(ids::kUseNoAdjust);
        char q[16];
        std::snprintf(q, sizeof q, "\t%d\t", r.quality);
        line += q;
        line += win32::loadString(r.inverseFlags ? ids::kYes : ids::kNo);
        line += "\t";
        if (r.cameraIndex >= 0) line += cameraCombo->textAt(r.cameraIndex);
        table->add(line);
    }
    table->setRedraw(true);
    // Two heading rows come before the records, so record 0 is in row 2.
    if (selected >= 0) table->select(selected + 2);
    updating = was;
}

// Use 2 without an oriented station is shown as 1; 0 and 1 are passed on as they are. Ok applies
// the same rule, so what is written agrees with what was offered.
int PhotoPropDlg::ShownUse(const Record& r) const {
    return r.use == 2 && !stationOriented(r.photograph) ? 1 : r.use;
}

// Loads the selected record into the controls, or blanks them when no record is selected. Updating
// is on meanwhile, or Changed would mark the record as edited merely because it was looked at.
void PhotoPropDlg::ShowRecord() {
    updating = 1;
    if (selected < 0 || selected >= static_cast<int>(records.size())) {
        numberText->setText("");
        cameraCombo->select(-1);
        useRadio->select(-1);
        for (auto& box : solveFor) box->check(false);
        quality->SetValue(0.0, 0);
    } else {
        const Record& r = records[selected];
        char number[16];
        std::snprintf(number, sizeof number, "%d", r.number);
        numberText->setText(number);
        cameraCombo->select(r.cameraIndex);
        // Only shown: the photograph's use changes on OK, if at all.
        useRadio->enableItem(2, stationOriented(r.photograph));
        useRadio->select(ShownUse(r));
        for (int i = 0; i < 3; ++i) solveFor[i]->check((r.inverseFlags & kFlagBits[i]) != 0);
        quality->SetValue(r.quality, 0);
    }
    updating = 0;
}

// One handler serves all the controls and copies every one of them, which is right because they
// show the selected record. As the radio group holds the use from ShownUse, any edit of a record
// with use 2 and no oriented station also stores 1.
void PhotoPropDlg::Changed() {
    if (updating || selected < 0 || selected >= static_cast<int>(records.size())) return;
    Record& r = records[selected];
    r.changed = 1;
    r.cameraIndex = cameraCombo->selectedIndex();
    r.use = useRadio->selection();
    r.inverseFlags = 0;
    // Starting from 0, each box adds its bit at most once, so the sum is a plain combination: the
    // first and third box give kSolveFocal + kSolveAspect.
    for (int i = 0; i < 3; ++i)
        if (solveFor[i]->isChecked()) r.inverseFlags += kFlagBits[i];
    // A quality being typed is taken once it reads as a number.
    if (quality->HoldsNumber()) r.quality = static_cast<int>(quality->GetValue());
    BuildTable();
}

// The heading rows 0 and 1 come out as -2 and -1. Both end as -1, the one value for no selection,
// and ShowRecord then blanks the controls.
void PhotoPropDlg::ListSelected() {
    if (updating) return;
    selected = table->selectedIndex() - 2;
    if (selected < 0) selected = -1;
    ShowRecord();
}

void PhotoPropDlg::CamerasPressed() {
    VANTREL_ASSERT(project);
    // By name: the dialog may free a camera (Remove, and the old camera of
    // Modify, whose copy keeps its name and takes its place).
    std::vector<std::string> remembered;
    for (const Record& r : records)
        remembered.push_back(r.cameraIndex >= 0 ? cameraCombo->textAt(r.cameraIndex)
                                                : std::string());
    { Cameras dialog(this, project); }
    updating = 1;
    FillCameras();
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A camera whose name is no longer listed leaves the record without one. The record isn't
        // marked as changed by this, so OK passes over it unless the user edits it.
        records[i].cameraIndex = -1;
        if (remembered[i].empty()) continue;
        for (int k = cameraCombo->count() - 1; k >= 0; --k)
            if (remembered[i] == cameraCombo->textAt(k)) {
                records[i].cameraIndex = k;
                break;
            }
    }
    updating = 0;
    BuildTable();
    ShowRecord();
}

// Called twice per changed record: with apply 0 it only checks and tells the user what is wrong,
// with apply 1 it also makes the change. Returns 1 if the camera can be used, including when it is
// the one already in use.
int PhotoPropDlg::CameraChange(Record& r, int apply) {
    if (!project || !r.photograph) AssertionFailure("project && photo", __FILE__, __LINE__);
    if (r.cameraIndex == -1) {
        ShowStringMessage(ids::kSelectCamera);
        return 0;
    }
    VOrdCollect* cameras = project->GetCameraList();
    auto* camera = cameras ? static_cast<Camera*>(cameras->idAt(r.cameraIndex)) : nullptr;
    if (!camera) {
        ShowStringMessage(ids::kSelectCamera);
        return 0;
    }
    Photograph* photo = r.photograph;
    if (camera == photo->GetCamera()) return 1;
    if (!photo->CanUseCamera(camera, photo->GetCamera())) {
        ShowStringMessage(ids::kCannotUseCamera, photo->GetNumber());
        return 0;
    }
    if (!apply) return 1;
    // A film camera without fiducials that already has photographs isn't shared further: this
    // photograph gets a copy of its own, with the photograph's number put before the name. The
    // message comes first because it quotes the name of the camera being copied.
    if (camera->IsFilmWithoutFiducials() && camera->GetPhotographs() &&
        camera->GetPhotographs()->count()) {
        auto* copy = new Camera();
        copy->CopyFrom(*camera);
        ShowStringMessage(ids::kFilmCameraCopied, camera->GetName().c_str());
        copy->PrefixName(photo->GetNumber());
        project->AddProjectCamera(copy);
        camera = copy;
    }
    photo->SetCamera(camera, 1);
    // The station keeps its own reference to the camera and has to follow the photograph's.
    if (CameraStation* station = photo->GetCameraStation()) station->SetCamera(camera);
    return 1;
}

// A quality that doesn't read as a number stops OK at once, since Changed has not stored it and
// the record still has the older value.
void PhotoPropDlg::Ok() {
    if (quality->isEnabled() && !quality->HoldsNumber()) {
        ShowStringMessage(ids::kBadNumber);
        return;
    }
    bool failed = false;
    bool anyChanged = false;
    // A dry run over all changed records before anything is written. It goes on after a failure,
    // so each problem gets its message, and then leaves the dialog open with the edits kept.
    for (Record& r : records) {
        if (!r.changed) continue;
        anyChanged = true;
        if (!CameraChange(r, 0)) failed = true;
    }
    if (failed) return;
    if (!anyChanged) {
        stop();
        return;
    }
    VNotifier::instance()->beginWait();
    // The owner's windows are held until all changes have been made and committed, so they don't
    // follow each photograph separately. ResumeChildUpdates below has to match this call.
    if (owner) owner->SuspendChildUpdates();
    for (Record& r : records) {
        if (!r.changed) continue;
        Photograph* photo = r.photograph;
        // The dry run has accepted this record, so a refusal here is a program error and not
        // something to tell the user.
        if (!CameraChange(r, 1)) AssertionFailure("CameraChange( pp, TRUE )", __FILE__, __LINE__);
        const int use = ShownUse(r);
        if (use != photo->GetUse()) photo->SetUse(static_cast<Photograph::Use>(use));
        if (r.inverseFlags != photo->GetInverseFlags()) photo->SetInverseFlags(r.inverseFlags);
        if (r.quality != photo->GetQuality()) {
            photo->SetQuality(r.quality);
            // A new quality also concerns materials with a diffuse type that belong to this
            // photograph or to none in particular. They are replaced by themselves; a material
            // tied to another photograph is left alone.
            if (VOrdCollect* materials = project->GetMaterials())
                for (VObject* o : *materials) {
                    auto* m = static_cast<Material*>(o);
                    if (m && m->GetDiffuseType() != 0 &&
                        (!m->GetPhotograph() || m->GetPhotograph() == photo))
                        project->ReplaceMaterial(m, m);
                }
        }
    }
    if (ChangeAgent* agent = project->GetChangeAgent()) agent->Commit();
    if (owner) owner->ResumeChildUpdates();
    VNotifier::instance()->endWait();
    stop();
}

// The edits exist only in the records, so nothing in the photographs has to be put back.
void PhotoPropDlg::Cancel() {
    stop();
}

void PhotoPropDlg::Help() {
    ShowHelpKey(ids::kHelpPhotoProperties);
}
