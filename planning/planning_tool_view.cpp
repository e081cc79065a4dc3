/*
 * Carries out the planner's edits on a camera layout and keeps several panes, all drawing one
 * render store, in step with it. Edits go to the layout, whose change notices come back through
 * LayoutChanged; that updates the store and calls Redraw or RebuildStore. SelectionChanged reads
 * the selection out of the store and passes it to the status contents, the view finder and the
 * callbacks. A derived constructor makes the store before the panes, which hold a plain pointer to
 * it, and the store must outlive them.
 */
#include "planning/planning_tool_view.h"

#include <cstdio>

#include "features/world_object.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/project.h"
#include "model/restriction_plane.h"
#include "planning/add_restriction.h"
#include "planning/camera_layout_edit_view.h"
#include "planning/camera_stn_status_bar.h"
#include "planning/control_view.h"
#include "planning/layout_render_store.h"
#include "planning/restriction_status_bar.h"
#include "planning/view_finder.h"
#include "planning/view_point_status_bar.h"
#include "planning/world_object_status_bar.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/changable_collection.h"
#include "services/change_agent.h"
#include "services/collection_reg_chng.h"
#include "services/math_exception.h"
#include "services/messages.h"
#include "services/preferences.h"
#include "services/registered_object.h"
#include "services/unsigned32_array.h"

VANTREL_DEFINE_CLASS(PlanningToolView, XqMdiView)

const Point3DDouble PlanningToolView::kDirections[6] = {
    Point3DDouble(0, 0, 1),  Point3DDouble(0, 0, -1), Point3DDouble(0, 1, 0),
    Point3DDouble(0, -1, 0), Point3DDouble(1, 0, 0),  Point3DDouble(-1, 0, 0)};

PlanningToolView::PlanningToolView() = default;

// Leaves the store, the observer and the panes to the derived constructor, so built is still 0
// when this returns. A null project gives a null cameraLayout and ends in the assertion.
PlanningToolView::PlanningToolView(VMdiAppView* parent, ChangeAgent* agent, Project* proj,
                                   const char* iconName)
    : XqMdiView(0, iconName, parent, ""), project(proj), changeAgent(agent) {
    cameraLayout = project ? project->GetCameraLayout() : nullptr;
    if (project) units = project->GetUnits();
    if (!cameraLayout) AssertionFailure("cameraLayout", __FILE__, __LINE__);
    int w = 0, h = 0;
    getClientSize(w, h);
    // The client area has to reach 300 by 200, but moveResize takes the outer frame, so the
    // shortfall is added to that. A client area of 250 by 180 in a frame of 260 by 210 gives a
    // frame of 310 by 230.
    if (w < 300 || h < 200) {
        int x = 0, y = 0, fw = 0, fh = 0;
        getRel(x, y, fw, fh);
        moveResize(x, y, fw + std::max(0, 300 - w), fh + std::max(0, 200 - h));
    }
}

PlanningToolView::~PlanningToolView() {
    NotifyClosed();
    // This contents was built on the perspective view's view point, so it is hidden and freed
    // while that pane still exists.
    if (viewPointStatus && statusCallback) statusCallback(viewPointStatus.get(), 0);
    viewPointStatus.reset();
    DeleteStatusContents();
    // The panes go before the store they draw.
    observer.reset();
    // Runs over a copy of the child list, because deleting a child can change the parent's own
    // list. The pane pointers below are only cleared, as this loop has already deleted what they
    // point at.
    for (VWindow* child : std::vector<VWindow*>(children())) delete child;
    editViews.clear();
    perspectiveView = nullptr;
    viewFinder = nullptr;
    renderStore.reset();
}

VFrame PlanningToolView::Pane(double x, double y, double w, double h) const {
    return VFrame::proportional(x, y, w, h);
}

void PlanningToolView::CreatePerspectiveView(const VFrame& frame) {
    perspectiveView = new ControlView(frame, this, renderStore.get(), layoutCentre);
    const double radius = Preferences::Global().GetReal("PerRadius", kViewDistance, "General");
    perspectiveView->SetPolarPlacement(radius, -10, 25);
    perspectiveView->setTitle(win32::loadString(ids::kPlanPerspectiveView));
}

void PlanningToolView::CreateLayoutViews(const VFrame& top, const VFrame& front,
                                         const VFrame& right) {
    struct Pane {
        const VFrame& frame;
        double azimuth, elevation;
        int title;
    } const panes[3] = {{top, 0, 90, ids::kPlanTopView},
                        {front, 0, 0, ids::kPlanFrontView},
                        {right, -90, 0, ids::kPlanRightView}};
    // The order matters: the top view becomes entry 0 of editViews, the front view 1 and the right
    // view 2, and each is told the same index. FitViews takes entry 0 as its lead.
    for (int i = 0; i < 3; ++i) {
        auto* view =
            new CameraLayoutEditView(panes[i].frame, this, renderStore.get(), layoutCentre);
        editViews.push_back(view);
        view->SetPolarPlacement(kViewDistance, panes[i].azimuth, panes[i].elevation);
        view->setTitle(win32::loadString(panes[i].title));
        view->SetViewIndex(i);
    }
}

void PlanningToolView::FitViews() {
    if (editViews.empty()) return;
    double zoom = 0.0;
    // The edit views share the smallest of their fitting zooms, so that they have one scale. Fits
    // of 0.4, 0.25 and 0.3 give 0.25. The first fit is taken as it is, since zoom starts at 0 and
    // no positive fit would be below that.
    for (std::size_t i = 0; i < editViews.size(); ++i) {
        const double fit = editViews[i]->GetFitZoom();
        if (i == 0 || fit < zoom) zoom = fit;
    }
    if (renderStore && renderStore->HasStationSymbols()) {
        for (CameraLayoutEditView* v : editViews) v->SetZoom(zoom);
    } else {
        // An empty layout leaves room around the world object.
        editViews[0]->SetZoom(zoom);
        // Only the first view is stepped out seven times; the zoom it ends at is read back and
        // given to the others, so the scales stay equal whatever a step does.
        for (int i = 0; i < 7; ++i) editViews[0]->ZoomOut();
        const double wide = editViews[0]->GetZoom();
        for (std::size_t i = 1; i < editViews.size(); ++i) editViews[i]->SetZoom(wide);
    }
    if (perspectiveView) perspectiveView->SetZoom(perspectiveView->GetFitZoom());
    Repaint();
}

void PlanningToolView::Repaint() {
    // Nothing is marked while updates are suspended, so a repaint has to follow once they resume.
    if (UpdatesSuspended()) return;
    VNotifier::instance()->beginWait();
    for (CameraLayoutEditView* v : editViews) v->invalidate();
    if (perspectiveView) perspectiveView->invalidate();
    if (viewFinder) viewFinder->invalidate();
    VNotifier::instance()->endWait();
}

void PlanningToolView::SetRedrawLevel(int level) {
    // The level is stored before the request, so that a Redraw set off by it would already see the
    // new one. Any level but 0 suspends updates.
    redrawLevel = level;
    if (level != 0)
        RequestSuspendUpdates();
    else
        RequestResumeUpdates();
}

void PlanningToolView::Redraw() {
    // Levels 1, 2, 5 and 6 reach the panes directly, since Repaint returns at once while updates
    // are suspended. Level 0 takes the default and repaints every pane; 3 and 4 paint nothing.
    switch (redrawLevel) {
        case 1:
        case 5:
            if (viewFinder) viewFinder->invalidate();
            break;
        case 2:
            if (viewFinder) viewFinder->invalidate();
            for (CameraLayoutEditView* v : editViews) v->RepaintIfDragging();
            break;
        case 3:
        case 4:
            break;
        case 6:
            for (CameraLayoutEditView* v : editViews) v->invalidate();
            break;
        default:
            Repaint();
            break;
    }
}

void PlanningToolView::UpdateAll() {
    Repaint();
}

void PlanningToolView::CommitUndo() {
    if (changeAgent) changeAgent->Commit();
}

Camera* PlanningToolView::CameraForNewStation() {
    Camera* camera = project ? project->GetDefaultCamera() : nullptr;
    // A null result means there is no project or no default camera. Only a film camera without
    // fiducials goes on to the usage check; others are shared between stations.
    if (!camera || !camera->IsFilmWithoutFiducials()) return camera;
    const bool photographed = camera->GetPhotographs() && camera->GetPhotographs()->count() > 0;
    std::unique_ptr<VOrdCollect> users(project->StationsUsingCamera(camera));
    if (!photographed && !(users && users->count() > 0)) return camera;
    // A film camera without fiducials serves one photograph only.
    auto* copy = new Camera();
    copy->CopyFrom(*camera);
    ShowStringMessage(ids::kFilmCameraCopied, camera->GetName().c_str());
    // The copy is numbered after the station about to be made, so this has to run before
    // NewStation. With 2 stations n is 3, and a camera named Body gives a copy named 3:Body.
    const int n = cameraLayout->GetStations() ? cameraLayout->GetStations()->count() + 1 : 1;
    copy->SetName(camera->GetName().c_str());
    copy->PrefixName(n);
    project->AddProjectCamera(copy);
    return copy;
}

int PlanningToolView::AddStation() {
    if (!cameraLayout) AssertionFailure("cameraLayout", __FILE__, __LINE__);
    // The limit is tested before anything changes, so a refused call leaves layout and selection
    // alone.
    if (cameraLayout->GetStations() && cameraLayout->GetStations()->count() >= kMaxStations) {
        ShowStringMessage(ids::kTooManyStations);
        return 0;
    }
    DeselectAll();
    CameraStation* station = cameraLayout->NewStation(CameraForNewStation());
    // LayoutChanged drops the observer when it can no longer follow the layout, so the pointer is
    // tested after the layout has changed.
    if (!observer || !station) return 0;
    observer->AddRegistration(&station->GetRegistration());
    renderStore->SelectStation(station);
    renderStore->SetTargetMarker(station);
    ShowStation(station);
    Repaint();
    SelectionChanged(1);
    return 1;
}

void PlanningToolView::NewRestriction() {
    DeselectAll();
    int enabled[6] = {1, 1, 1, 1, 1, 1};
    if (ChangableCollection* planes = cameraLayout->GetRestrictionPlanes())
        for (VObject* o : *planes) {
            const Point3DDouble n = static_cast<RestrictionPlane*>(o)->GetNormal();
            // A direction is offered only while no plane has exactly its normal: one facing (0, 0,
            // 1) clears entry 0 and leaves the other five.
            for (int k = 0; k < 6; ++k)
                if (n.x() == kDirections[k].x() && n.y() == kDirections[k].y() &&
                    n.z() == kDirections[k].z())
                    enabled[k] = 0;
        }
    int choice = -1;
    { AddRestriction dialog(this, enabled, &choice); }
    // choice stays -1 unless the dialog writes an index, and then the layout is left as it was.
    // The index picks from kDirections, so enabled must keep the same order.
    if (choice < 0) return;
    RestrictionPlane* plane = cameraLayout->NewRestrictionPlane(kDirections[choice]);
    renderStore->SelectRestriction(plane);
    ShowRestriction(plane);
    Repaint();
}

void PlanningToolView::FitStationsToRestrictions() {
    if (!cameraLayout) AssertionFailure("cameraLayout", __FILE__, __LINE__);
    // Commits what is pending first, so that an Undo of the fit doesn't take earlier edits with
    // it.
    CommitUndo();
    cameraLayout->FitStationsToRestrictions();
    Repaint();
}

// Derived windows override this to untie the station from other objects first;
// DeleteSelectedStations goes through it for each station.
void PlanningToolView::RemoveStation(CameraStation* station) {
    cameraLayout->RemoveStation(station);
}

void PlanningToolView::DeleteSelectedStations() {
    std::unique_ptr<VOrdCollect> stations(renderStore->GetSelectedStations());
    for (VObject* o : *stations) RemoveStation(static_cast<CameraStation*>(o));
}

void PlanningToolView::DeleteSelectedRestrictions() {
    std::unique_ptr<VOrdCollect> planes(renderStore->GetSelectedRestrictions());
    for (VObject* o : *planes)
        cameraLayout->RemoveRestrictionPlane(static_cast<RestrictionPlane*>(o));
}

void PlanningToolView::DeleteSelection() {
    if (!cameraLayout || !renderStore)
        AssertionFailure("cameraLayout && renderStore", __FILE__, __LINE__);
    VNotifier::instance()->beginWait();
    // Holds back repainting while stations and planes go one by one. LayoutChanged sets
    // refreshPending meanwhile, so that one full rebuild can follow when updates resume.
    RequestSuspendUpdates();
    try {
        DeleteSelectedStations();
        DeleteSelectedRestrictions();
        SelectionChanged(0);
    } catch (...) {
        // Both requests have to be balanced before the exception goes on, or the window would stay
        // suspended and the notifier waiting.
        RequestResumeUpdates();
        VNotifier::instance()->endWait();
        throw;
    }
    RequestResumeUpdates();
    VNotifier::instance()->endWait();
}

void PlanningToolView::SelectAllStations() {
    if (!renderStore) AssertionFailure("renderStore", __FILE__, __LINE__);
    renderStore->DeselectAll();
    renderStore->SelectAllSymbols();
    Repaint();
    SelectionChanged(1);
}

void PlanningToolView::SetSelectedTwist(double degrees) {
    std::unique_ptr<VOrdCollect> stations(renderStore->GetSelectedStations());
    if (!stations || stations->count() == 0) return;
    // Only the first selected station is turned, the same one GetSelectedTwist reads and
    // SelectionChanged shows.
    static_cast<CameraStation*>(stations->idAt(0))->SetTwist(degrees);
    Repaint();
}

double PlanningToolView::GetSelectedTwist() const {
    std::unique_ptr<VOrdCollect> stations(renderStore->GetSelectedStations());
    if (!stations || stations->count() == 0) return 0.0;
    return static_cast<CameraStation*>(stations->idAt(0))->GetTwist();
}

VOrdCollect* PlanningToolView::GetSelectedStations() const {
    // The caller owns the list in both cases; without a store it is empty, not null.
    return renderStore ? renderStore->GetSelectedStations() : new VOrdCollect;
}

void PlanningToolView::ClearSelection() {
    // The main view's request to clear the other windows' selections: the
    // planner keeps its own.
}

void PlanningToolView::DeselectAll() {
    if (renderStore) renderStore->DeselectAll();
}

void PlanningToolView::SetViewMode(int mode) {
    viewMode = mode;
    if (perspectiveView) perspectiveView->SetMode(mode);
    for (CameraLayoutEditView* v : editViews) v->SetMode(mode);
}

void PlanningToolView::SetMoveTogether(int flag) {
    for (CameraLayoutEditView* v : editViews) v->SetMoveSeparately(flag ? 0 : 1);
}

void PlanningToolView::SelectionChanged(int flag) {
    try {
        std::unique_ptr<Unsigned32Array> faces(renderStore->GetSelectedShapeFaces());
        std::unique_ptr<VOrdCollect> planes(renderStore->GetSelectedRestrictions());
        std::unique_ptr<VOrdCollect> stations(renderStore->GetSelectedStations());
        bool anything = faces && faces->count() > 0;
        // The restriction is shown before the station, so with both selected the station's
        // contents is the last one published.
        if (planes && planes->count() > 0) {
            ShowRestriction(static_cast<RestrictionPlane*>(planes->idAt(0)));
            anything = true;
        }
        if (!stations || stations->count() == 0) {
            CloseViewFinder();
        } else {
            ShowStation(static_cast<CameraStation*>(stations->idAt(0)));
            anything = true;
        }
        // An empty selection clears the status line only for flag 0; with another flag the last
        // contents stays.
        if (!anything && statusCallback && flag == 0) statusCallback(nullptr, 0);
        if (selectionCallback) selectionCallback(flag);
    } catch (const CException&) {
    }
}

void PlanningToolView::ShowStation(CameraStation* station) {
    if (viewFinder) viewFinder->SetStation(station);
    if (!station) return;
    // One contents object is made on first use and then pointed at each new station, so the status
    // line keeps the same pointer.
    if (stationStatus)
        stationStatus->SetStation(station);
    else
        stationStatus = std::make_unique<CameraStnStatusBar>(station, units);
    if (statusCallback) statusCallback(stationStatus.get(), 1);
}

void PlanningToolView::ReshowStationStatus() {
    if (stationStatus && statusCallback) statusCallback(stationStatus.get(), 1);
}

void PlanningToolView::ShowRestriction(RestrictionPlane* restriction) {
    if (!restriction) return;
    if (restrictionStatus)
        restrictionStatus->SetRestriction(restriction);
    else
        restrictionStatus = std::make_unique<RestrictionStatusBar>(restriction, units);
    if (statusCallback) statusCallback(restrictionStatus.get(), 1);
}

void PlanningToolView::OpenViewFinder(const VFrame& frame) {
    if (viewFinder) return;
    // The perspective view gives up the right half of its quarter: in a client area 800 wide it
    // shrinks from 400 to 200 pixels, leaving 600 to 800 free. CloseViewFinder gives the width
    // back.
    if (perspectiveView) perspectiveView->setFrame(Pane(0.5, 0, 0.25, 0.5));
    viewFinder = new ViewFinder(frame, this, renderStore.get());
    viewFinder->setTitle(win32::loadString(ids::kPlanViewFinder));
    viewFinder->show();
}

void PlanningToolView::CloseViewFinder() {
    if (!viewFinder) return;
    delete viewFinder;
    viewFinder = nullptr;
    if (perspectiveView) perspectiveView->setFrame(Pane(0.5, 0, 0.5, 0.5));
}

CameraLayoutView* PlanningToolView::FindViewAt(int x, int y) {
    for (CameraLayoutEditView* v : editViews)
        if (v->ContainsScreenPoint(x, y)) return v;
    if (viewFinder && viewFinder->ContainsScreenPoint(x, y)) return viewFinder;
    if (perspectiveView && perspectiveView->ContainsScreenPoint(x, y)) return perspectiveView;
    return nullptr;
}

void PlanningToolView::SetStatusCallback(std::function<void(StatusContents*, int)> callback) {
    statusCallback = std::move(callback);
    // The view point contents is published at once, but only if the perspective view already
    // exists, so the callback is best set after the panes are made.
    if (perspectiveView && statusCallback) {
        viewPointStatus = std::make_unique<ViewPointStatusBar>(perspectiveView->GetViewPoint());
        statusCallback(viewPointStatus.get(), 1);
    }
}

void PlanningToolView::RegisterObservers() {
    // A new observer starts without the old registrations, so a call after a change of layout
    // leaves no watch on the previous one.
    observer = std::make_unique<RegisteredObject>(&PlanningToolView::LayoutChanged, this);
    observer->AddRegistration(cameraLayout->GetRegistration());
    // A dragged face, and its Undo, reach the window through the world
    // object's notices.
    if (WorldObject* world = cameraLayout->GetWorldObject())
        observer->AddRegistration(&world->GetRegistration());
    if (ChangableCollection* stations = cameraLayout->GetStations()) {
        observer->AddRegistration(&stations->GetRegistration());
        for (VObject* o : *stations) {
            auto* station = static_cast<CameraStation*>(o);
            observer->AddRegistration(&station->GetRegistration());
            if (Camera* camera = station->GetCamera())
                observer->AddRegistration(&camera->GetRegistration());
        }
    }
    if (ChangableCollection* planes = cameraLayout->GetRestrictionPlanes()) {
        observer->AddRegistration(&planes->GetRegistration());
        for (VObject* o : *planes)
            observer->AddRegistration(static_cast<RestrictionPlane*>(o)->GetRegistration());
    }
}

void PlanningToolView::RebuildStore() {
    if (renderStore) renderStore->Rebuild();
    Repaint();
}

void PlanningToolView::LayoutChanged(VObject* object, RegisteredChange* change) {
    // The sender's dynamic type picks the work: a station or world object updates its part of the
    // store, a camera matters only to the finder, a collection brings members in or out, and
    // anything else, such as the layout itself, calls for a rebuild.
    try {
        // Noted before the dispatch, so it stands whichever branch runs. Single parts of the store
        // are still updated while updates are suspended; only the full rebuild waits.
        if (UpdatesSuspended()) refreshPending = 1;
        if (auto* station = dynamic_cast<CameraStation*>(object)) {
            renderStore->UpdateStation(station);
            Redraw();
        } else if (dynamic_cast<Camera*>(object)) {
            if (viewFinder) {
                viewFinder->FitViewport();
                Redraw();
            }
        } else if (dynamic_cast<RestrictionPlane*>(object)) {
            Redraw();
        } else if (auto* world = dynamic_cast<WorldObject*>(object)) {
            renderStore->SetWorldShape(world);
            Redraw();
        } else if (dynamic_cast<ChangableCollection*>(object)) {
            if (auto* notice = dynamic_cast<CollectionRegChng*>(change)) {
                VObject* member = notice->GetObject();
                if (notice->GetKind() == CollectionRegChng::kAdded) {
                    if (auto* plane = dynamic_cast<RestrictionPlane*>(member)) {
                        renderStore->AddRestrictionFlag(plane);
                    } else if (auto* station = dynamic_cast<CameraStation*>(member)) {
                        observer->AddRegistration(&station->GetRegistration());
                        renderStore->AddStationSymbol(station);
                    }
                } else if (auto* plane = dynamic_cast<RestrictionPlane*>(member)) {
                    // The change agent deletes the plane when the action is
                    // committed: its flag must not outlive it.
                    renderStore->RemoveRestrictionFlag(plane);
                    if (restrictionStatus && restrictionStatus->GetRestriction() == plane) {
                        if (statusCallback) statusCallback(restrictionStatus.get(), 0);
                        restrictionStatus.reset();
                    }
                } else if (auto* station = dynamic_cast<CameraStation*>(member)) {
                    // The finder, the target marker and the station contents go whichever station
                    // is removed. The callback gets the contents with 0 before the reset, while
                    // the pointer is still valid.
                    CloseViewFinder();
                    renderStore->DeleteTargetMarker();
                    renderStore->RemoveStationSymbol(station);
                    if (stationStatus) {
                        if (statusCallback) statusCallback(stationStatus.get(), 0);
                        stationStatus.reset();
                    }
                }
            }
            // A rebuild left over from a suspended spell is made up here; the flag is cleared
            // first so that it runs once.
            if (!UpdatesSuspended() && refreshPending) {
                refreshPending = 0;
                RebuildStore();
            }
        } else if (!UpdatesSuspended()) {
            // A world object the layout was given is watched as the first
            // was, so that its dragged faces are redrawn.
            if (object == cameraLayout && observer)
                if (WorldObject* world = cameraLayout->GetWorldObject())
                    observer->AddRegistration(&world->GetRegistration());
            RebuildStore();
        }
    } catch (const CException&) {
        // The window cannot follow the layout any more (a math failure
        // included): it stops listening.
        observer.reset();
        // Stops Repaint as well, which returns at once while updates are suspended.
        XqMdiView::SetUpdatesSuspended(1);
        ShowStringMessage(ids::kLayoutTooLarge);
    }
}

void PlanningToolView::SetUpdatesSuspended(int flag) {
    // The base flag is lowered first because RebuildStore ends in Repaint, which would return at
    // once if updates were still suspended.
    XqMdiView::SetUpdatesSuspended(flag);
    if (flag == 0 && refreshPending) {
        refreshPending = 0;
        RebuildStore();
    }
}

int PlanningToolView::ChildActivated(XqMdiView*) {
    NotifyActivation(this, GetViewMode());
    if (rebuildOnActivate) {
        rebuildOnActivate = 0;
        RebuildStore();
    }
    return 1;
}

void PlanningToolView::DeleteStatusContents() {
    // Has the callback hide each contents before any is freed. Null ones are skipped, so a second
    // call does nothing. The view point contents isn't among them: it belongs with the perspective
    // view, which outlives a change of project.
    for (StatusContents* s : {static_cast<StatusContents*>(stationStatus.get()),
                              static_cast<StatusContents*>(restrictionStatus.get()),
                              static_cast<StatusContents*>(worldObjectStatus.get())})
        if (s && statusCallback) statusCallback(s, 0);
    stationStatus.reset();
    restrictionStatus.reset();
    worldObjectStatus.reset();
}

void PlanningToolView::SetProject(Project* newProject) {
    // The contents refer to objects of the old layout, so they go before it is replaced.
    // newProject must not be null and must stay alive while it is shown here.
    DeleteStatusContents();
    project = newProject;
    cameraLayout = project->GetCameraLayout();
    // The perspective view takes its whole pane again.
    CloseViewFinder();
    observer.reset();
    auto store = std::make_unique<LayoutRenderStore>(cameraLayout);
    if (perspectiveView) perspectiveView->SetRenderStore(store.get());
    for (CameraLayoutEditView* v : editViews) v->SetRenderStore(store.get());
    // The old store is freed by this assignment, after the panes have been pointed at the new one;
    // freeing it earlier would leave them with a dangling pointer.
    renderStore = std::move(store);
    RegisterObservers();
    SetUnits(project->GetUnits());
}

void PlanningToolView::SetUnits(const Units& newUnits) {
    // Stored for contents that ShowStation and ShowRestriction make later, and passed on now to
    // those that exist.
    units = newUnits;
    if (stationStatus) stationStatus->SetUnits(units);
    if (restrictionStatus) restrictionStatus->SetUnits(units);
    if (worldObjectStatus) worldObjectStatus->SetUnits(units);
}

int PlanningToolView::resized(int w, int h) {
    return XqMdiView::resized(w, h);
}
