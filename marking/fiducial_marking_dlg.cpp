/*
 * Leads the user through the fiducials of the active photograph's camera, telling the point
 * manager which one is to be marked next. PhotographActivated fills the list and starts the walk;
 * notices from the photograph's mark collection, and SequenceEnded, move it on. SelectNextUnmarked
 * searches and Offer makes the outcome current in both list and manager. List rows and the
 * camera's fiducials share their indexes, so a row number serves for both.
 */
#include "marking/fiducial_marking_dlg.h"

#include <cstdio>

#include "marking/marking_host.h"
#include "marking/point_manager.h"
#include "model/camera.h"
#include "model/fiducial.h"
#include "model/fiducial_point.h"
#include "model/photograph.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/v_ord_collect.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/changable_collection.h"
#include "services/collection_reg_chng.h"
#include "services/registered_object.h"

VANTREL_DEFINE_UNSTORED_CLASS(FiducialMarkingDlg, OruDialog)

FiducialMarkingDlg::FiducialMarkingDlg() = default;

FiducialMarkingDlg::FiducialMarkingDlg(PointManager* pm, MarkingHost* pv)
    : OruDialog("FIDUCIALMARKINGDLG", pv ? pv->DialogParent() : nullptr),
      mainView(pv),
      pointManager(pm) {
    VANTREL_ASSERT(pm && pv);
    fiducialList = std::make_unique<VComboBox>(10, this);
    autoAdvanceBox = std::make_unique<VCheckBox>(11, this);
    closeButton = std::make_unique<VButton>(101, this);
    helpButton = std::make_unique<VButton>(102, this);
    prompt = std::make_unique<VTextBox>(1, this);
    fiducialList->uponSelect(this, &FiducialMarkingDlg::ComboSelected);
    autoAdvanceBox->uponClick(this, &FiducialMarkingDlg::AutoAdvanceClicked);
    closeButton->uponClick(this, &FiducialMarkingDlg::ClosePressed);
    helpButton->uponClick([this] { ShowHelpKey(ids::kFiducialMarkingHelp); });
    setHelpContext(ids::kFiducialMarkingHelp);
    // Agrees with the initial value of autoAdvance.
    autoAdvanceBox->check(true);
    ApplyBackground();
    SetShades(201, 1);
    ResetControls();
    // Comes after the controls are built and reset, because from here on the manager can call back
    // into methods that use them.
    pointManager->SetFiducialDialog(this);
    showModeless();
}

FiducialMarkingDlg::~FiducialMarkingDlg() {
    if (pointManager) pointManager->SetFiducialDialog(nullptr);
}

void FiducialMarkingDlg::Detach() {
    // The handlers test this pointer and return early once it is null; the destructor then also
    // leaves the manager alone.
    pointManager = nullptr;
    marksWatcher.reset();
}

int FiducialMarkingDlg::SelectedRow() const {
    return fiducialList ? fiducialList->selectedIndex() : -1;
}

// --- the photograph and its camera's fiducials

void FiducialMarkingDlg::PhotographActivated(Photograph* ph) {
    VANTREL_ASSERT(ph);
    // Activating the same photograph again leaves the walk where it stands.
    if (ph == photograph || !pointManager) return;
    if (!marksWatcher)
        marksWatcher =
            std::make_unique<RegisteredObject>(&FiducialMarkingDlg::FiducialMarksChanged, this);
    // Without this, marks changed on the photograph just left would still move the walk.
    if (photograph && photograph->GetFiducialMarks())
        marksWatcher->Unregister(&photograph->GetFiducialMarks()->GetRegistration());
    photograph = ph;
    if (photograph->GetFiducialMarks())
        photograph->GetFiducialMarks()->Register(marksWatcher.get());
    Camera* photoCamera = photograph->GetCamera();
    // Photographs sharing a camera keep the filled list; for them just the walk starts again,
    // since their marks differ.
    if (photoCamera != camera) {
        camera = photoCamera;
        ResetControls();
        if (camera && camera->HasFiducials() && camera->GetFiducials() &&
            camera->GetFiducials()->count() > 0) {
            FillFiducials();
        } else {
            // Cleared so that the later steps, which test it, do not walk through the previous
            // camera's fiducials.
            currentFids = nullptr;
            pointManager->SetCurrentFiducial(nullptr);
            prompt->enable(false);
        }
    }
    if (currentFids && currentFids->count() > 0) SelectNextUnmarked(1);
}

void FiducialMarkingDlg::ResetControls() {
    fiducialList->clear();
    fiducialList->enable(false);
    autoAdvanceBox->enable(false);
    prompt->enable(false);
}

void FiducialMarkingDlg::FillFiducials() {
    // Borrowed from the camera, not copied.
    currentFids = camera->GetFiducials();
    for (VObject* member : *currentFids) {
        auto* fid = static_cast<Fiducial*>(member);
        char row[200];
        std::snprintf(row, sizeof row, "%s %6.2lf %6.2lf", fid->GetName().gs(), fid->Position().x(),
                      fid->Position().y());
        fiducialList->add(row);
    }
    fiducialList->select(0);
    fiducialList->enable(true);
    autoAdvanceBox->enable(true);
    prompt->enable(true);
}

// --- the walk

void FiducialMarkingDlg::Offer(int row) {
    if (!pointManager) return;
    // A row outside the list, such as -1, yields no fiducial: the selection is cleared and the
    // manager has none current.
    auto* fid = row >= 0 && currentFids && row < currentFids->count()
                    ? static_cast<Fiducial*>(currentFids->idAt(row))
                    : nullptr;
    fiducialList->select(fid ? row : -1);
    prompt->enable(fid != nullptr);
    pointManager->SetCurrentFiducial(fid);
}

void FiducialMarkingDlg::SelectNextUnmarked(int fromStart) {
    VANTREL_ASSERT(currentFids);
    // The search includes the selected row itself, so callers that want to get past it must move
    // the selection first. With no row selected it starts at 0.
    int start = fromStart ? 0 : SelectedRow();
    if (start < 0) start = 0;
    for (int row = start; row < currentFids->count(); ++row)
        if (!photograph ||
            !photograph->IsFiducialMarked(static_cast<Fiducial*>(currentFids->idAt(row)))) {
            Offer(row);
            return;
        }
    // The walk does not wrap around.
    Offer(-1);
}

void FiducialMarkingDlg::SequenceEnded() {
    if (!pointManager || !autoAdvance || !currentFids || currentFids->count() == 0) return;
    VANTREL_ASSERT(currentFids);
    const int next = SelectedRow() + 1;
    // The one on offer is still unmarked, so the selection has to step over it or it would be
    // offered again. After the last row the search starts from the top: with three rows, leaving
    // row 2 gives next = 3 and so row 0.
    fiducialList->select(next < currentFids->count() ? next : 0);
    SelectNextUnmarked(0);
}

void FiducialMarkingDlg::ComboSelected() {
    if (!pointManager) return;
    VANTREL_ASSERT(currentFids);
    const int row = SelectedRow();
    if (row < 0 || row >= currentFids->count()) return;
    auto* fid = static_cast<Fiducial*>(currentFids->idAt(row));
    VANTREL_ASSERT(fid);
    const bool marked = photograph && photograph->IsFiducialMarked(fid);
    // A marked fiducial may be selected to look at, but it does not become current, so a press
    // does not mark it a second time.
    pointManager->SetCurrentFiducial(marked ? nullptr : fid);
    prompt->enable(!marked);
}

void FiducialMarkingDlg::FiducialMarksChanged(VObject*, RegisteredChange* change) {
    auto* notice = dynamic_cast<CollectionRegChng*>(change);
    // Notices about other kinds of objects, or arriving while there is nothing to walk through,
    // are ignored.
    if (!pointManager || !notice || !notice->GetObject() ||
        !notice->GetObject()->isA(FiducialPointCls) || !currentFids || currentFids->count() == 0)
        return;
    if (notice->GetKind() == CollectionRegChng::kAdded) {
        if (autoAdvance) {
            // The selected fiducial now counts as marked, so the search passes it by itself.
            SelectNextUnmarked(0);
        } else {
            pointManager->SetCurrentFiducial(nullptr);
            prompt->enable(false);
        }
        return;
    }
    const int row = SelectedRow();
    // A mark went away, so the walk steps back one row to ask for it again. After a finished walk
    // the selection is -1, which leads to the last row: with three fiducials, row 2.
    fiducialList->select(row <= 0 ? currentFids->count() - 1 : row - 1);
    SelectNextUnmarked(0);
}

void FiducialMarkingDlg::AutoAdvanceClicked() {
    autoAdvance = autoAdvanceBox->isChecked() ? 1 : 0;
}

void FiducialMarkingDlg::ClosePressed() {
    // The manager forgets the dialog before the mode changes, and the mode change comes last
    // because no member may be used after it.
    if (pointManager) pointManager->SetFiducialDialog(nullptr);
    hide();
    // Leaving the mode deletes the dialog.
    if (mainView) mainView->SelectItemsMode();
}

int FiducialMarkingDlg::close() {
    ClosePressed();
    return 0;
}
