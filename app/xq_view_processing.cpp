// The main view's processing and audit: Process, Audit/Statistics, the point
// audits and the residual display, and what processing asks of the view.

#include "app/xq_view.h"

#include "app/main_frame.h"
#include "marking/fiducial_marking_dlg.h"
#include "marking/mdi_photo_view.h"
#include "marking/photo_view.h"
#include "marking/photo_view_manager.h"
#include "marking/unref_weld.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/views/gui/v_timer.h"
#include "platform/win32/resources.h"
#include "projectui/affinedlg.h"
#include "projectui/bundle_control.h"
#include "projectui/measure.h"
#include "projectui/photo_control.h"
#include "projectui/point_audit.h"
#include "projectui/residualdisplay.h"
#include "projectui/three_point.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "services/messages.h"
#include "table/edit_table.h"
#include "viewer3d/mdi_project_view.h"

#include <span>

// Runs processing and the audits, and keeps windows and dialogs valid when a solved project
// replaces the open one. ProcessCommand hands this view to a BundleControl; InstallProject moves
// the child windows, and through RebindToolDialogs the dialogs, before it calls SetProject. The
// point audit and the residual display are owned by members and set the modal state while they are
// open. Closing them only raises a flag, and the timer of ReleaseToolWindows deletes them later.
std::span<const XqView::CommandHandler> XqView::ProcessingCommands() {
    static const CommandHandler commands[] = {
        {ids::kCmdProcess, &XqView::ProcessCommand},
        {ids::kCmdAudit, &XqView::AuditCommand},
        {ids::kCmdPointAuditAll, &XqView::PointAuditAll},
        {ids::kCmdPointAuditSelected, &XqView::PointAuditSelected},
        {ids::kCmdResidualDisplay, &XqView::ResidualDisplayCommand},
    };
    return commands;
}

int XqView::ProcessCommand() {
    if (!openProject) return 1;
    // Processing cannot be undone.
    CommitChanges();
    // Kept because SelectItemsMode overwrites uiMode. Only Reference and Measure are started again
    // after the run; after any other mode the view stays in Select.
    const UiMode modeBefore = uiMode;
    SelectItemsMode();
    try {
        BundleControl control(this);
        // The run can replace the project through InstallProject, so the code after it reads the
        // openProject member again instead of using a pointer saved before.
        control.Process(openProject);
        // The tool dialogs follow the solved project (InstallProject); the
        // shown coordinate-system dialog shows its defining points again.
        if (openProject && openProject->IsProcessed()) {
            if (scaleRotateDialog && !scaleRotateDialog->isHidden()) scaleRotateDialog->Show();
            if (threePointDialog && !threePointDialog->isHidden()) threePointDialog->Show();
        }
        CommitChanges();
        UpdateUI();
        // The tool that was on before goes on again, on the solved project.
        if (modeBefore == UiMode::Reference)
            ReferenceMode();
        else if (modeBefore == UiMode::Measure)
            MeasureMode();
        // A run that ended without result left the project as it was.
        if (control.ChangedProject()) changeAgent->SetModified();
    } catch (const CException&) {
        // The run may have been cut short while the child updates were suspended. The earlier tool
        // is not started again on this path.
        ResumeChildUpdates();
    }
    return 1;
}

int XqView::AuditCommand() {
    if (!openProject) return 1;
    CommitChanges();
    try {
        BundleControl control(this);
        int good = 0, weak = 0, unused = 0, goodPhotos = 0, weakPhotos = 0, unusedPhotos = 0;
        control.Audit(openProject, 0, good, weak, unused, goodPhotos, weakPhotos, unusedPhotos);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

// Takes ownership of points at once, so each early return frees the list, also when an audit is
// already open. After a successful Show the list moves to pointAuditPoints, because the audit was
// built on the same pointer and needs it for as long as it lives.
int XqView::OpenPointAudit(VOrdCollect* points, int titleId) {
    std::unique_ptr<VOrdCollect> owned(points);
    if (!openProject || !points || points->count() == 0 || pointAudit) return 1;
    try {
        // Only a warning: with three photographs not ready the message gets 3 and the audit opens
        // all the same.
        if (const int notReady = openProject->CountFiducialPhotosNotReady())
            ShowStringMessage(527, notReady);
        CommitChanges();
        if (uiMode == UiMode::Reference) SelectItemsMode();
        pointAudit = std::make_unique<PointAudit>(this, points, openProject,
                                                  win32::loadString(titleId).c_str());
        // The modal state is set only for an audit that is really shown. Its counterpart
        // SetModal(0) is in ReleaseToolWindows, which makes that call only if pointAudit exists.
        if (pointAudit->Show()) {
            pointAuditPoints = std::move(owned);
            SetModal(1);
        } else {
            pointAudit.reset();
        }
    } catch (const CMemoryException&) {
        pointAudit.reset();
        ShowLowMemory();
    }
    return 1;
}

int XqView::PointAuditAll() {
    if (!openProject) return 1;
    ClearOtherSelections();
    return OpenPointAudit(openProject->AllObjectPoints(), 440);
}

int XqView::PointAuditSelected() {
    if (!openProject) return 1;
    return OpenPointAudit(GetFlaggedItems(0), 441);
}

int XqView::ResidualDisplayCommand() {
    if (!openProject) return 1;
    // Only one residual display exists at a time; the command raises the one that is open, without
    // a second SetModal(1).
    if (residualDisplay) {
        residualDisplay->bringToTop();
        return 1;
    }
    try {
        residualDisplay = std::make_unique<Residualdisplay>(this);
        // A tool outside the modes: the photographs pan while it is up.
        SetModal(1);
    } catch (const CMemoryException&) {
        residualDisplay.reset();
        ShowLowMemory();
    }
    return 1;
}

VWindow* XqView::DialogParent() {
    return frame.get();
}

void XqView::InstallProject(Project* project) {
    // The solved project takes the open one's place under its name; every
    // window shows its photograph of the new project, found by its file.
    const std::string title = frame->getTitle();
    // With a null project, no open one, or the same one, the windows are left alone and only
    // SetProject runs.
    if (project && openProject && project != openProject) {
        VOrdCollect* photos = project->GetPhotoCollection()->GetPhotographs();
        for (VMdiView* child : frame->mdiChildren()) {
            if (auto* viewer = dynamic_cast<MdiProjectView*>(child)) {
                viewer->SetProject(project);
                continue;
            }
            // A table keeps its selection by point id across the swap.
            if (auto* table = dynamic_cast<EditTable*>(child)) {
                table->SetProject(project);
                continue;
            }
            // Nothing may watch the old project once it goes.
            auto* window = dynamic_cast<MdiPhotoView*>(child);
            PhotoView* photoView = window ? window->GetPhotoView() : nullptr;
            auto* same = photoView
                             ? static_cast<Photograph*>(photos->find(photoView->GetPhotograph()))
                             : nullptr;
            if (same) {
                window->SetPhotograph(same, project);
            } else {
                // Reached by photograph windows whose photograph has no match in the new project,
                // and by any other kind of child, for which window is null. The manager lets go of
                // the window before it is deleted.
                if (window) photoManager->RemoveWindow(window);
                delete child;
            }
        }
        RebindToolDialogs(project);
        // Raised only for the SetProject call, once windows and dialogs have been moved, and
        // lowered right after it.
        swappingProject = 1;
    }
    SetProject(project);
    swappingProject = 0;
    frame->setTitle(title);
}

void XqView::RebindToolDialogs(Project* project) {
    if (photographsDialog) {
        try {
            photographsDialog->SetProject(project);
        } catch (const CException&) {
            // A dialog that cannot take the new project is dropped; as the pointer is then null,
            // OpenPhotographs builds a new one.
            photographsDialog.reset();
        }
    }
    if (scaleRotateDialog) scaleRotateDialog->SetProject(project);
    if (threePointDialog) threePointDialog->SetProject(project);
    // The measure dialog shows itself when bound: a hidden one is made
    // again when Measure next runs.
    if (measureDialog && measureDialog->isHidden())
        measureDialog.reset();
    else if (measureDialog)
        measureDialog->SetProject(project);
}

void XqView::SetPointDisplayFlag(ObjectPoint* point, int set, int flag) {
    photoManager->SetPointFlag(point, set, flag);
}

void XqView::ZoomPhotosToFlagged(int flag) {
    photoManager->ZoomToFlagged(flag);
}

void XqView::RefreshPoint(ObjectPoint* point) {
    RedrawPoint(point);
}

// The values are kept in the view as well as passed on. The manager takes them in the opposite
// order, factor before on; both are ints, so the compiler would not notice a mix-up.
void XqView::SetResidualDisplay(int on, int factor) {
    VANTREL_ASSERT(photoManager);
    residualsOn = on;
    residualFactor = factor;
    photoManager->SetResidualDisplay(factor, on);
}

// Deletes nothing itself: the call may come from the audit's own code, which must return before
// the object goes. The flag is set first, for the timer's callback to find.
void XqView::ClosePointAudit() {
    releasePointAudit = 1;
    ReleaseToolWindows();
}

// Defers the deletion in the same way as ClosePointAudit, with a flag of its own.
void XqView::CloseResidualDisplay() {
    releaseResidualDisplay = 1;
    ReleaseToolWindows();
}

// One timer serves all the tools. The callback looks at every flag, so two tools closed before it
// fires both go in one run. Flag and pointer are tested together, which gives each deleted tool
// exactly one SetModal(0); a flag without a dialog is simply cleared.
void XqView::ReleaseToolWindows() {
    if (!releaseTimer) releaseTimer = std::make_unique<VTimer>();
    releaseTimer->setCallback([this] {
        if (releasePointAudit && pointAudit) {
            // The audit goes before the list of points it was built on.
            pointAudit.reset();
            pointAuditPoints.reset();
            SetModal(0);
        }
        if (releaseResidualDisplay && residualDisplay) {
            residualDisplay.reset();
            SetModal(0);
        }
        if (releaseWeld && weldDialog) {
            weldDialog.reset();
            SetModal(0);
        }
        // Needs no flag, since LeaveMode puts a dialog here only to have it deleted, and resetting
        // an empty pointer does nothing. The fiducial dialog sets no modal state in
        // MarkFiducialsMode, so none is undone.
        retiredFiducialDialog.reset();
        releasePointAudit = 0;
        releaseResidualDisplay = 0;
        releaseWeld = 0;
    });
    releaseTimer->start(0, false);
}
