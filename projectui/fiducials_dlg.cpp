/*
 * Edits a camera's fiducials and pixel aspect on working copies and writes them to the camera when
 * Ok runs. List entry i shows ourFids[i], so the list and the vector must grow and shrink
 * together. The edit fields belong to currentIndex: FieldChanged marks them modified, and
 * ApplyEdits moves them into the copy before ShowSelection loads another entry or Ok writes back.
 * The loading flag keeps changes made by the code from counting as the user's. Deleted entries
 * wait in removedFids, because the camera gives them up only in Ok.
 */
#include "projectui/fiducials_dlg.h"

#include <cstdio>

#include "model/camera.h"
#include "model/fiducial.h"
#include "numerics/point_2d_double.h"
#include "numerics/random_variable.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_list_box.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/units.h"

VANTREL_DEFINE_CLASS(FiducialsDlg, OruDialog)

namespace {

std::string format(const char* f, double v) {
    char text[64];
    std::snprintf(text, sizeof text, f, v);
    return text;
}
}  // namespace

// A working copy and the camera fiducial it was made from (null for one
// added in the dialog).
struct FiducialsDlg::Working {
    std::unique_ptr<Fiducial> copy;
    Fiducial* source = nullptr;
};

bool FiducialsDlg::ReadMillimetres(const std::string& text, double& mm) {
    Units units;
    units.SetUnit(Units::kMillimetres);
    double metres = 0.0;
    if (!units.Parse(text.c_str(), metres)) return false;
    mm = metres * 1000.0;
    return true;
}

std::string FiducialsDlg::EntryText(const Fiducial* f) {
    char text[128];
    // A fiducial "A" at 1.5, -2.25 gives "A   1.50  -2.25", each number padded to six characters.
    // A text of more than 127 characters is cut to fit the buffer.
    std::snprintf(text, sizeof text, "%s %6.2lf %6.2lf", f->GetName().c_str(), f->Position().x(),
                  f->Position().y());
    return text;
}

FiducialsDlg::FiducialsDlg() = default;

FiducialsDlg::FiducialsDlg(VWindow* parent, Camera* cam) : OruDialog("FiducialsDlg", parent) {
    if (!cam) AssertionFailure("cam", __FILE__, __LINE__);
    camera = cam;
    list = std::make_unique<VListBox>(50, this);
    nameEdit = std::make_unique<VEditLine>(51, this);
    xEdit = std::make_unique<VEditLine>(52, this);
    yEdit = std::make_unique<VEditLine>(53, this);
    aspectEdit = std::make_unique<VEditLine>(54, this);
    calibrate = std::make_unique<VCheckBox>(55, this);
    addButton = std::make_unique<VButton>(104, this);
    deleteButton = std::make_unique<VButton>(105, this);
    okButton = std::make_unique<VButton>(101, this);
    cancelButton = std::make_unique<VButton>(102, this);
    helpButton = std::make_unique<VButton>(103, this);
    okButton->uponClick(this, &FiducialsDlg::Ok);
    cancelButton->uponClick(this, &FiducialsDlg::Cancel);
    helpButton->uponClick(this, &FiducialsDlg::Help);
    setHelpContext(ids::kHelpFiducials);
    addButton->uponClick(this, &FiducialsDlg::Add);
    deleteButton->uponClick(this, &FiducialsDlg::Delete);
    list->uponSelect(this, &FiducialsDlg::ShowSelection);
    nameEdit->uponChange(this, &FiducialsDlg::FieldChanged);
    xEdit->uponChange(this, &FiducialsDlg::FieldChanged);
    yEdit->uponChange(this, &FiducialsDlg::FieldChanged);
    SetShades(201, 2);
    ApplyBackground();

    VOrdCollect* fids = camera->GetFiducials();
    if (fids && fids->count() > 0) {
        // The first fiducial is shown at once, so currentIndex is valid before the user can type
        // into the fields.
        for (VObject* o : *fids)
            if (o) AddToList(static_cast<Fiducial*>(o), 0);
        list->select(0);
        ShowSelection();
        deleteButton->enable();
    }
    RandomVariable aspect;
    camera->GetPixelAspect(aspect);
    aspectEdit->setText(format("%6.4lf", aspect.Value()));
    calibrate->check(!aspect.fixed());
    const int type = camera->GetCameraType();
    if (type == 0 || type == 1) {
        // Fixed fiducial sets: positions may change, the set may not.
        addButton->disable();
        deleteButton->disable();
        // Disabling the button alone would not last: ShowSelection enables it again for the
        // selected entry unless deleteAllowed is 0.
        deleteAllowed = 0;
    } else if (type == 2 || type == 6) {
        if (camera->GetPhotographs() && camera->GetPhotographs()->count()) {
            deleteAllowed = 0;
            deleteButton->disable();
        }
        if (!fids || fids->count()) deleteButton->disable();
    }
    // Blocks until Ok or Cancel calls stop, so the handlers and the first selection must be in
    // place before this call.
    runModal();
}

// Defined here, where Working and the control classes are complete types; the header only declares
// them, and unique_ptr needs the full type to delete.
FiducialsDlg::~FiducialsDlg() = default;

// The copy is what the dialog edits. A null source tells Ok to add a fiducial to the camera
// instead of updating one.
void FiducialsDlg::AddToList(Fiducial* f, int isNew) {
    auto w = std::make_unique<Working>();
    w->copy = std::make_unique<Fiducial>(*f);
    w->source = isNew ? nullptr : f;
    list->add(EntryText(w->copy.get()));
    ourFids.push_back(std::move(w));
}

void FiducialsDlg::FieldChanged() {
    if (!loading) fieldsModified = 1;
}

// Stores the edits of the entry shown so far, then loads the selected one. If a coordinate does
// not parse, the selection goes back to the old entry and its fields stay as typed, so the user
// can correct them.
void FiducialsDlg::ShowSelection() {
    if (loading) return;
    if (!ApplyEdits()) {
        ShowStringMessage(ids::kBadNumber);
        // With loading set, a selection report caused by this call returns at the top of
        // ShowSelection instead of reading the bad number again.
        loading = 1;
        list->select(currentIndex);
        loading = 0;
        return;
    }
    const int i = list->selectedIndex();
    loading = 1;
    if (list->count() > 0 && i >= 0) {
        if (i >= static_cast<int>(ourFids.size())) AssertionFailure("fid", __FILE__, __LINE__);
        Fiducial* fid = ourFids[i]->copy.get();
        if (deleteAllowed) deleteButton->enable();
        nameEdit->setText(fid->GetName().str());
        xEdit->setText(format("%lf", fid->Position().x()));
        yEdit->setText(format("%lf", fid->Position().y()));
        currentIndex = i;
    } else {
        nameEdit->setText("");
        xEdit->setText("");
        yEdit->setText("");
        deleteButton->disable();
        currentIndex = -1;
    }
    loading = 0;
    // The fields now match the copy, so leaving the entry untouched does not parse them back and
    // round the position to the six decimals shown.
    fieldsModified = 0;
}

// Returns 1 when there was nothing to store or the edits were stored, 0 when a coordinate is not a
// length. Both coordinates are read before the copy is touched, so a failure leaves name and
// position as they were and fieldsModified still set.
int FiducialsDlg::ApplyEdits() {
    if (!fieldsModified || currentIndex == -1) return 1;
    if (currentIndex >= static_cast<int>(ourFids.size()))
        AssertionFailure("fid", __FILE__, __LINE__);
    Fiducial* fid = ourFids[currentIndex]->copy.get();
    double x = 0.0, y = 0.0;
    if (!ReadMillimetres(xEdit->getText(), x) || !ReadMillimetres(yEdit->getText(), y)) return 0;
    fid->GetName() = VString(nameEdit->getText().c_str());
    fid->SetPosition(Point2DDouble(x, y));
    loading = 1;
    // The entry the user has just clicked stays selected: the edits belong
    // to the one shown before it.
    const int selected = list->selectedIndex();
    list->setRedraw(false);
    list->replaceAt(currentIndex, EntryText(fid));
    // If entry 2 was edited and the user clicks entry 5, the text of entry 2 is replaced and 5 is
    // selected again. Without any selection the edited entry is taken.
    list->select(selected >= 0 ? selected : currentIndex);
    list->setRedraw(true);
    loading = 0;
    fieldsModified = 0;
    return 1;
}

// ShowSelection first stores pending edits of the entry shown before. Appending shifts no index,
// so currentIndex still names that entry.
void FiducialsDlg::Add() {
    Fiducial unnamed(win32::loadString(ids::kUnnamed).c_str(), 0.0, 0.0);
    AddToList(&unnamed, 1);
    list->select(list->count() - 1);
    ShowSelection();
}

void FiducialsDlg::Delete() {
    const int i = list->selectedIndex();
    if (i < 0) return;
    if (i >= static_cast<int>(ourFids.size())) AssertionFailure("fid", __FILE__, __LINE__);
    Working& w = *ourFids[i];
    // The marks are looked up on the camera's own fiducial. An entry added in the dialog has no
    // source and can go without this check.
    if (w.source && w.source->GetMarks() && w.source->GetMarks()->count() > 0) {
        ShowStringMessage(ids::kFiducialStillMarked, w.source->GetMarks()->count());
        return;
    }
    list->removeAt(i);
    // Moved rather than destroyed, since Ok still needs the source pointer to take the fiducial
    // out of the camera.
    removedFids.push_back(std::move(ourFids[i]));
    ourFids.erase(ourFids.begin() + i);
    // The edits of the deleted entry must not land on another one.
    fieldsModified = 0;
    currentIndex = -1;
    list->select(0);
    // Shows the new first entry; when the list is now empty, it clears the fields and disables
    // deleting instead.
    ShowSelection();
}

// Stores the last edits, then updates, adds and removes fiducials and sets the aspect. A bad
// coordinate returns before the camera is touched and leaves the dialog open.
void FiducialsDlg::Ok() {
    VNotifier::instance()->beginWait();
    if (!ApplyEdits()) {
        VNotifier::instance()->endWait();
        ShowStringMessage(ids::kBadNumber);
        return;
    }
    for (auto& w : ourFids) {
        if (w->source) {
            // The camera's object is updated in place and not exchanged for the copy, so pointers
            // to it stay valid.
            w->source->SetPosition(w->copy->Position());
            w->source->GetName() = w->copy->GetName();
        } else {
            camera->AddFiducial(new Fiducial(*w->copy));
        }
    }
    for (auto& w : removedFids) {
        // Added and deleted within the same session, so the camera never had it.
        if (!w->source) continue;
        camera->RemoveFiducial(w->source);
        // Nothing can reach a fiducial without marks of a camera outside
        // the undo records; one that may still be reached stays alive.
        if (!camera->GetChangeAgent() &&
            (!w->source->GetMarks() || !w->source->GetMarks()->count()))
            delete w->source;
        w->source = nullptr;
    }
    // The last argument is the fixed flag, the reverse of the check box: a checked box gives 0, as
    // the constructor checks it for an aspect that is not fixed.
    RandomVariable aspect(VString(aspectEdit->getText().c_str()).ToDouble(), 0.1,
                          calibrate->isChecked() ? 0 : 1);
    camera->SetPixelAspect(aspect);
    // Starts out as 1 and is cleared only here, so a dialog that ends in another way counts as
    // cancelled.
    cancelled = 0;
    VNotifier::instance()->endWait();
    stop();
}

// Nothing has been written to the camera before Ok, so dropping the copies undoes the edits.
void FiducialsDlg::Cancel() {
    ourFids.clear();
    cancelled = 1;
    stop();
}

void FiducialsDlg::Help() {
    ShowHelpKey(ids::kHelpFiducials);
}
