/*
 * Adds the steps of control-point marking to the plain point manager. Most overrides run the base
 * method first and then, if there is a control-point manager and the mode is Mark Control Points,
 * hand the mark on: assigning marks the control point, adding shows it and moves to the next one.
 * Merging works the other way round, with its checks and the transfer of control state before the
 * base call. The control-point manager may be null, and it is not deleted here.
 */
#include "marking/zv_point_manager.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "marking/control_point_hooks.h"
#include "marking/mdi_photo_view.h"
#include "marking/photo_view.h"
#include "marking/surface_draw_hooks.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/gui/v_notifier.h"
#include "resources/resource_ids.h"
#include "services/messages.h"
#include "windows/ui_mode.h"

VANTREL_DEFINE_CLASS(ZvPointManager, PointManager)

namespace {

constexpr int kMarkControlPoints = Number(UiMode::MarkControlPoints);

}  // namespace

ZvPointManager::ZvPointManager(ReferenceManager* references, SurfaceDrawHooks* surfaces,
                               ControlPointHooks* controlPoints)
    : PointManager(references, surfaces), controlPointManager(controlPoints) {
    if (controlPointManager) controlPointManager->SetPointManager(this);
}

// A null mark still reaches the base method but not the control-point manager.
void ZvPointManager::AssignObjectPoint(MarkedPoint* mark) {
    PointManager::AssignObjectPoint(mark);
    if (GetMode() == kMarkControlPoints && controlPointManager && mark)
        controlPointManager->MarkControlPoint(mark);
}

int ZvPointManager::MarkAdded(MarkedPoint* mark) {
    const int result = PointManager::MarkAdded(mark);
    if (GetMode() == kMarkControlPoints && controlPointManager) {
        controlPointManager->ShowControlMark(mark);
        controlPointManager->NextControlPoint();
    }
    return result;
}

// Point a is merged into b. The answer 0 means refused: a null point, two control points, or a
// shared photograph.
int ZvPointManager::ReferencePoints(ObjectPoint* a, ObjectPoint* b) {
    if (!a || !b) return 0;
    if (a->IsControl() && b->IsControl()) {
        ShowStringMessage(ids::kBothControlPoints);
        return 0;
    }
    // A refused merge must change nothing, the control state included: the
    // photograph check comes before the survivor takes the control point.
    if (RefusedForSharedPhotograph(a, b)) return 0;
    // The survivor keeps the control point of the one that goes.
    if (a->IsControl()) b->SetControl(1, a->GetControlPoint());
    return PointManager::ReferencePoints(a, b);
}

void ZvPointManager::SetProject(Project* newProject) {
    PointManager::SetProject(newProject);
    if (controlPointManager) controlPointManager->SetProject(newProject);
}

void ZvPointManager::EndMarkSequence() {
    PointManager::EndMarkSequence();
    // Only a sequence that ends with the right button down skips the current control point.
    if (GetMode() == kMarkControlPoints && controlPointManager &&
        VNotifier::instance()->isRightButtonDown())
        controlPointManager->SkipControlPoint();
}

// Does in one call what AssignObjectPoint and MarkAdded do in two: mark, show, advance.
int ZvPointManager::ReferenceToReferencePoint(MarkedPoint* mark) {
    const int result = PointManager::ReferenceToReferencePoint(mark);
    if (GetMode() == kMarkControlPoints && controlPointManager && mark) {
        controlPointManager->MarkControlPoint(mark);
        controlPointManager->ShowControlMark(mark);
        controlPointManager->NextControlPoint();
    }
    return result;
}

void ZvPointManager::SetActiveView(MdiPhotoView* view) {
    // Each receiver has its own try block, so a CException from one gives a warning and the others
    // still learn of the new view. Exceptions of other types pass through.
    try {
        PointManager::SetActiveView(view);
    } catch (const CException&) {
        ShowWarning("pm:IamActive");
    }
    if (controlPointManager) {
        try {
            controlPointManager->SetActiveView(view);
        } catch (const CException&) {
            ShowWarning("cpm::ActivePV ");
        }
    }
    if (SurfaceDrawHooks* surfaces = GetSurfaceDrawManager()) {
        try {
            surfaces->SetPhotoView(view ? view->GetPhotoView() : nullptr);
        } catch (const CException&) {
            ShowWarning("sdm::ActivePV ");
        }
    }
}
