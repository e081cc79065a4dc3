/*
 * Builds the planner's panes over a project's layout and adds two steps to the base class's work.
 * Showing a station makes sure a view finder is open, and removing one first unties its
 * photograph. A construction that fails with one of the caught exceptions is reported to the user
 * and leaves built at 0.
 */
#include "planning/planning_view.h"

#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "planning/layout_render_store.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/math_exception.h"
#include "services/messages.h"

VANTREL_DEFINE_CLASS(PlanningView, PlanningToolView)

PlanningView::PlanningView() = default;

PlanningView::PlanningView(VMdiAppView* parent, ChangeAgent* agent, Project* proj)
    : PlanningToolView(parent, agent, proj, "UI_PLAN") {
    VNotifier* notifier = VNotifier::instance();
    notifier->beginWait();
    try {
        // The store comes first, since each pane made below is handed its plain pointer.
        renderStore = std::make_unique<LayoutRenderStore>(cameraLayout);
        setTitle(win32::loadString(ids::kPlanningTitle));
        RegisterObservers();
        CreatePerspectiveView(Pane(0.5, 0, 0.5, 0.5));
        CreateLayoutViews(Pane(0, 0, 0.5, 0.5), Pane(0, 0.5, 0.5, 0.5), Pane(0.5, 0.5, 0.5, 0.5));
        FitViews();
        notifier->endWait();
        // Reached only when every step above succeeded, so IsBuilt tells the caller whether
        // construction finished.
        built = 1;
    } catch (const CMemoryException&) {
        notifier->endWait();
        ShowLowMemory();
    } catch (const MathException& e) {
        notifier->endWait();
        ShowMathError(e.GetKind());
    } catch (const CException&) {
        notifier->endWait();
        ShowStringMessage(ids::kCannotCreatePlanning);
    }
}

void PlanningView::ShowStation(CameraStation* station) {
    // The finder opens before the base call, which hands it the station.
    if (station && !viewFinder) OpenViewFinder(Pane(0.75, 0, 0.25, 0.5));
    PlanningToolView::ShowStation(station);
}

void PlanningView::RemoveStation(CameraStation* station) {
    // The photograph and the station let go of each other first.
    if (Photograph* photo = station->GetPhotograph()) {
        station->SetPhotograph(nullptr);
        photo->SetCameraStation(nullptr, 1);
    }
    cameraLayout->RemoveStation(station);
}
