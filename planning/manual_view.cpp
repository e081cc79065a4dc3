/*
 * Runs the window in which one photograph's camera and station are set by hand, with layout views,
 * a wireframe over the photograph and two panels of wheels. A panel edit arrives through the
 * ManualEdits methods, is written to the camera or station, and comes back as a change notice in
 * LayoutChanged, which refreshes the panels, applies the scale lock and redraws. The shared
 * redrawLevel decides how much each notice or Redraw paints, while busy and refreshPanels keep the
 * window from answering its own changes. Placing the station anew is a small state machine in
 * mode: 6 waits for a place or a pick, 7 drags the target, and Relocate enters, cancels or undoes
 * it.
 */
#include "planning/manual_view.h"

#include <cmath>
#include <cstdio>

#include "features/three_d_shape.h"
#include "marking/image_graphic_view.h"
#include "features/world_object.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/extents.h"
#include "numerics/point_2d_random.h"
#include "numerics/random_variable.h"
#include "planning/camera_layout_edit_view.h"
#include "planning/camera_stn_render_store.h"
#include "planning/man_cam_comp.h"
#include "planning/man_cs_comp.h"
#include "planning/scale_lock.h"
#include "planning/wire_photo_view.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_button.h"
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
#include "windows/help.h"

VANTREL_DEFINE_CLASS(ManualView, PlanningToolView)

namespace {
constexpr int kButtonWidth = 137;
constexpr int kButtonHeight = 22;

double FocalOf(Camera* camera) {
    RandomVariable f;
    camera->GetFocalLength(f, 1);
    return f.Value();
}
}  // namespace

ManualView::ManualView() = default;

// Builds the window while it is disabled, so that no input reaches it half made. The render store
// has to exist before NewPhotoView, which hands it to the photograph's view, and the panels before
// Layout, which measures them. An exception of the kinds caught below ends in a message, with the
// later members still null; that is why the other methods test their pointers.
ManualView::ManualView(VMdiAppView* parent, ChangeAgent* agent, Photograph* photo, Project* proj)
    : PlanningToolView(parent, agent, proj, "UI_MANVIEW") {
    disable();
    // The strips round the panes and the button row are of the panels' face.
    static const VBrush face(VColor::standard(kColorLightGray));
    setBackground(&face);
    if (!photo) AssertionFailure("photograph", __FILE__, __LINE__);
    photograph = photo;
    // The number is kept beside the pointer because SetProject looks the photograph up by it in
    // the new project.
    photoNumber = photo->GetNumber();
    station = photo->GetCameraStation();
    // F1 opens the topic of the Help button.
    setHelpContext(ids::kHelpManualOrientation);
    try {
        char title[256];
        std::snprintf(title, sizeof title, win32::loadString(ids::kManualOrientationTitle).c_str(),
                      photoNumber);
        setTitle(title);
        cameraPanel = new ManCamComp(this, this, photograph->GetCamera());
        stationPanel = new ManCSComp(this, this, units, station);
        renderStore = std::make_unique<CameraStnRenderStore>(station, cameraLayout);
        relocateButton = std::make_unique<VButton>(VFrame(0, 0, kButtonWidth, kButtonHeight), this,
                                                   win32::loadString(ids::kRelocateStation));
        closeButton = std::make_unique<VButton>(VFrame(0, 0, kButtonWidth, kButtonHeight), this,
                                                win32::loadString(ids::kManualClose));
        helpButton = std::make_unique<VButton>(VFrame(0, 0, kButtonWidth, kButtonHeight), this,
                                               win32::loadString(ids::kManualHelp));
        relocateButton->uponClick(this, &ManualView::Relocate);
        closeButton->uponClick(this, &ManualView::Close);
        helpButton->uponClick(this, &ManualView::Help);
        NewPhotoView();
        // Has to precede the AddRegistration calls: it provides the observer they use, as it does
        // again in SetProject after the reset there.
        RegisterObservers();
        if (Camera* camera = photograph->GetCamera())
            observer->AddRegistration(&camera->GetRegistration());
        observer->AddRegistration(&photograph->GetRegistration());
        CreateLayoutViews(VFrame(0, 0, 10, 10), VFrame(0, 10, 10, 10), VFrame(10, 10, 10, 10));
        Layout();
        FitViews();
        stationPanel->showModeless();
        cameraPanel->hide();
        if (station) {
            renderStore->SelectStation(station);
            renderStore->SetTargetMarker(station);
            ShowStation(station);
        }
        for (CameraLayoutEditView* v : editViews) {
            v->SetStationsOnly(1);
            v->invalidate();
        }
        // Reached when no step above has thrown.
        built = 1;
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const MathException& e) {
        ShowMathError(e.GetKind());
    } catch (const CException&) {
        ShowStringMessage(ids::kCannotCreateManual);
    }
    enable();
}

// The observer goes first, so that its registrations are gone before the objects that
// LayoutChanged works on.
ManualView::~ManualView() {
    // The panels and the photograph go before the planner's members.
    observer.reset();
    delete cameraPanel;
    delete stationPanel;
    delete photoView;
    cameraPanel = nullptr;
    stationPanel = nullptr;
    photoView = nullptr;
}

// Makes the photograph's view for the current station. The caller has already made the render
// store and deleted any earlier view. Without a station the view gets no store here; CreateStation
// or LayoutChanged attaches it once there is one.
void ManualView::NewPhotoView() {
    photoView = new WirePhotoView(photograph, this, 1, 0);
    photoView->enable();
    if (station) {
        photoView->SetRenderStore(renderStore.get());
        photoView->SetWireframeVisible(1);
        photoView->invalidate();
    }
}

// Gives a panel's size in pixels, or 0 by 0 for a null panel, so that Layout can run before the
// panels exist. The fallback is in dialog units and must be converted: 112 by 118 for the camera
// panel, 112 by 112 for the station panel.
void ManualView::PanelSize(OruDialog* panel, int& w, int& h) {
    w = h = 0;
    if (!panel) return;
    panel->getClientSize(w, h);
    if (w > 0 && h > 0) return;
    // Not laid out yet: the size its template gives.
    w = 112;
    h = panel == cameraPanel ? 118 : 112;
    panel->dialogUnitsToPixels(w, h);
}

// Puts four equal panes on the left, the photograph at the top right of them, the panels in a
// column at the right edge and the buttons along the bottom. With a client area of 1000 by 630 and
// a panel 200 wide, area is 800, half 400 and halfH 300; the buttons start at x 64, 330 and 596,
// at y 604, inside the 30 pixels kept free below the panes.
void ManualView::Layout() {
    int w = 300, h = 200;
    getClientSize(w, h);
    if (w <= 0 || h <= 0) {
        // Iconic: the planner's least size.
        w = 300;
        h = 200;
    }
    int pw = 0, ph = 0, cw = 0, ch = 0;
    PanelSize(stationPanel, pw, ph);
    PanelSize(cameraPanel, cw, ch);
    const int area = w - pw, half = area / 2, halfH = (h - 30) / 2;
    if (photoView) photoView->moveResize(half, 0, half, halfH);
    const VFrame panes[3] = {VFrame(0, 0, half, halfH), VFrame(0, halfH, half, halfH),
                             VFrame(half, halfH, half, halfH)};
    for (std::size_t i = 0; i < editViews.size() && i < 3; ++i) editViews[i]->setFrame(panes[i]);
    if (stationPanel) stationPanel->moveResize(area, 0, pw, ph);
    if (cameraPanel) cameraPanel->moveResize(area, ph, cw, ch);
    const int third = area / 3;
    VButton* buttons[3] = {relocateButton.get(), closeButton.get(), helpButton.get()};
    for (int k = 0; k < 3; ++k)
        if (buttons[k])
            buttons[k]->moveResize((third - kButtonWidth) / 2 + k * third, h - 26, kButtonWidth,
                                   kButtonHeight);
}

int ManualView::resized(int w, int h) {
    Layout();
    return PlanningToolView::resized(w, h);
}

void ManualView::GetMinimumSize(int& width, int& height) {
    if (!stationPanel || !cameraPanel) return PlanningToolView::GetMinimumSize(width, height);
    int pw = 0, ph = 0, cw = 0, ch = 0;
    PanelSize(stationPanel, pw, ph);
    PanelSize(cameraPanel, cw, ch);
    // 411 is three times kButtonWidth. At this width area is 411 and a third of it 137, so the
    // three buttons just fit side by side. The height holds both panels stacked, even while the
    // camera panel is hidden.
    width = pw + 411;
    height = ph + ch;
}

// Turns one window mode into a mode for the layout views and one for the photograph. Mode 4, for
// example, pans the photograph and leaves the layout views in their mode 0. A number outside 0 to
// 7 uses the first row, though mode keeps the number as given.
void ManualView::ApplyMode(int newMode) {
    mode = newMode;
    static const struct {
        int edit;
        PhotoViewMode photo;
    } kModes[8] = {{0, PhotoViewMode::Select},  {1, PhotoViewMode::ZoomIn},
                   {2, PhotoViewMode::ZoomOut}, {0, PhotoViewMode::ZoomArea},
                   {0, PhotoViewMode::Pan},     {3, PhotoViewMode::None},
                   {4, PhotoViewMode::Select},  {5, PhotoViewMode::Select}};
    const auto& m = kModes[newMode >= 0 && newMode < 8 ? newMode : 0];
    for (CameraLayoutEditView* v : editViews) v->SetMode(m.edit);
    if (photoView) photoView->SetMode(m.photo);
}

void ManualView::SetMode(int newMode) {
    // A relocation under way is cancelled or undone first. Otherwise the button would keep its
    // cancel text, the panels would stay disabled and the candidates would stay on show. Relocate
    // puts savedMode back, and the new mode then replaces it.
    if (mode == 6 || mode == 7) Relocate();
    ApplyMode(newMode);
}

void ManualView::EnablePanels(int on) {
    if (cameraPanel) cameraPanel->Enable(on);
    if (stationPanel) stationPanel->Enable(on);
}

void ManualView::ShowOwnStation() {
    if (!station) return;
    renderStore->AddStationSymbol(station);
    if (photoView) photoView->SetWireframeVisible(1);
    invalidate();
}

// Takes the station out of the picture while a new place is sought. The model is untouched, so
// ShowOwnStation can bring it back.
void ManualView::HideOwnStation() {
    if (!station) return;
    renderStore->DeselectAll();
    renderStore->RemoveStationSymbol(station);
    if (photoView) photoView->SetWireframeVisible(0);
    invalidate();
}

void ManualView::TrackStation() {
    if (!station) return;
    renderStore->SelectStation(station);
    renderStore->SetTargetMarker(station);
    ShowStation(station);
}

// Shows the stations that belong to no photograph, so that one of them can be picked in place of a
// new position.
void ManualView::ShowCandidates() {
    ChangableCollection* stations = cameraLayout->GetStations();
    if (!stations || stations->count() <= 1) return;
    for (VObject* o : *stations) {
        auto* other = static_cast<CameraStation*>(o);
        if (other != station && !other->GetPhotograph()) renderStore->AddStationSymbol(other);
    }
    Repaint();
}

void ManualView::RemoveCandidates() {
    if (ChangableCollection* stations = cameraLayout->GetStations())
        for (VObject* o : *stations)
            if (o != station) renderStore->RemoveStationSymbol(static_cast<CameraStation*>(o));
    Repaint();
}

// The one button does three things, by mode: outside 6 and 7 it starts a relocation, in 6 it
// cancels before anything has moved, and in 7 it undoes the placement made by StationPlaced.
void ManualView::Relocate() {
    if (mode != 6 && mode != 7) {
        relocateButton->setText(win32::loadString(ids::kCancelLocate));
        HideOwnStation();
        // Must be read before ApplyMode overwrites mode; each way out of the relocation returns to
        // it.
        savedMode = mode;
        ApplyMode(6);
        ShowCandidates();
        EnablePanels(0);
        return;
    }
    // The model has not changed yet, so restoring the display and the panels is enough.
    if (mode == 6) {
        relocateButton->setText(win32::loadString(ids::kRelocateStation));
        ShowOwnStation();
        TrackStation();
        EnablePanels(1);
        RemoveCandidates();
        ApplyMode(savedMode);
        return;
    }
    // Mode 7: the placement is undone.
    if (createdStation && station) {
        CameraStation* made = station;
        busy = 1;
        made->SetPhotograph(nullptr);
        photograph->SetCameraStation(nullptr, 1);
        renderStore->DeselectAll();
        renderStore->RemoveStationSymbol(made);
        station = nullptr;
        cameraLayout->RemoveStation(made);
        busy = 0;
        if (changeAgent) changeAgent->Commit();
        createdStation = 0;
        if (stationPanel) stationPanel->SetStation(nullptr);
        if (cameraPanel) cameraPanel->Enable(0);
    } else if (station) {
        // A station that was there before goes back to the pose StationPlaced saved. The twist
        // needs no restoring, since placing does not change it.
        station->SetPositionAndTarget(savedPosition, savedTarget);
        EnablePanels(1);
    }
    relocateButton->setText(win32::loadString(ids::kRelocateStation));
    ApplyMode(savedMode);
    // StationPlaced began a target drag in one of the views, which must not go on after the undo.
    for (CameraLayoutEditView* v : editViews) v->EndDrag();
    RemoveCandidates();
}

// Makes and links a station if the photograph has none; with one present it does nothing, so both
// ways of placing can call it without asking.
void ManualView::CreateStation() {
    if (station) return;
    busy = 1;
    Camera* camera = photograph->GetCamera();
    station = cameraLayout->NewStation(camera);
    station->SetCamera(camera);
    photograph->SetCameraStation(station, 1);
    station->SetPhotograph(photograph);
    // Registered here by hand: LayoutChanged would do it for an added station, but it returns at
    // once while busy is set.
    observer->AddRegistration(&station->GetRegistration());
    // Tells Relocate that an undo must remove the station rather than move it back.
    createdStation = 1;
    busy = 0;
    if (photoView) {
        photoView->SetRenderStore(renderStore.get());
        photoView->SetWireframeVisible(1);
    }
}

// Handles the click that ends mode 6. The station and its target both start at the clicked point,
// and the drag begun at the end then pulls the target away. For a click at (2, 3) in view 0 and an
// object centred at z 1.5, both stand at (2, 3, 1.5). Without an object or a shape the centre is
// the origin.
void ManualView::StationPlaced(CameraLayoutEditView* view, const Point3DDouble& point, int x,
                               int y) {
    CreateStation();
    ShowOwnStation();
    // Saved after CreateStation, which guarantees a station, and before the move, so that Relocate
    // can return to it.
    savedPosition = station->GetPosition();
    savedTarget = station->GetTarget();
    Point3DDouble centre(0, 0, 0);
    if (WorldObject* world = cameraLayout->GetWorldObject())
        if (ThreeDShape* shape = world->GetShape()) centre = shape->GetExtents().Center();
    Point3DDouble position = point, target = point;
    // Along the clicked view's depth the station and its target stand at
    // the object's centre.
    switch (view->GetViewIndex()) {
        case 0:
            position.z() = target.z() = centre.z();
            break;
        case 1:
            position.y() = target.y() = centre.y();
            break;
        default:
            position.x() = target.x() = centre.x();
            break;
    }
    station->SetPositionAndTarget(Point3DRandom(position.x(), position.y(), position.z()), target);
    TrackStation();
    view->StartTargetDrag(x, y);
    ApplyMode(7);
    RemoveCandidates();
}

// Takes over the pose of an existing station instead of a clicked point. The position, target and
// twist are copied into our own station before the picked one is removed. There is no target to
// drag, so mode 7 is skipped and the relocation is finished at once. A null pick or our own
// station changes nothing, and mode 6 goes on.
void ManualView::StationPicked(CameraStation* picked) {
    if (!picked || picked == station) return;
    CreateStation();
    station->SetPositionAndTarget(picked->GetPosition(), picked->GetTarget());
    station->SetTwist(picked->GetTwist());
    RemoveStation(picked);
    station->SetPhotograph(photograph);
    station->SetCamera(photograph->GetCamera());
    if (changeAgent) changeAgent->Commit();
    RemoveCandidates();
    ShowOwnStation();
    TrackStation();
    invalidate();
    TargetDragFinished();
}

void ManualView::TargetDragFinished() {
    relocateButton->setText(win32::loadString(ids::kRelocateStation));
    ApplyMode(savedMode);
    // From here the placement is final: a later undo moves this station back instead of removing
    // it.
    createdStation = 0;
    EnablePanels(1);
}

// Opens an edit. The commit of the last finished edit was put off until now. Interim steps, and
// edits with the image held, run at level 1, where LayoutChanged redraws the wireframe at each
// notice; a final edit runs at level 3, where it leaves the photograph alone because the end of
// the edit repaints it.
void ManualView::BeginEdit(int interim) {
    if (commitPending) {
        if (changeAgent) changeAgent->Commit();
        commitPending = 0;
    }
    SetRedrawLevel(interim || holdImage ? 1 : 3);
}

// Closes a camera edit. Interim steps return early and so leave no commit pending; a turn of the
// wheel is committed once, after its release. With the image held, the wireframe drawn by the
// notices is enough and the photograph is not repainted.
void ManualView::EndEdit(int interim, int cameraEdit) {
    if (interim) return;
    commitPending = 1;
    if (!holdImage) {
        SetRedrawLevel(1);
        Redraw();
    }
    if (cameraEdit) RequestResumeUpdates();
}

// Closes an edit that moved or turned the station. Level 6 makes Redraw do the planner's part and
// leave the photograph alone; level 0 repaints both, but gives way while updates are suspended.
void ManualView::EndStationEdit(int interim) {
    if (interim) return;
    SetRedrawLevel(holdImage ? 6 : 0);
    Redraw();
    commitPending = 1;
}

// Carries out the five camera edits: which is 0 for the focal length, 1 and 2 for the principal
// point in x and y, 3 and 4 for the format's width and height. The present quantity is read, its
// value replaced and the whole written back, so the other coordinate and whatever else the
// variable holds are kept.
void ManualView::CameraValue(int which, double value, int interim) {
    Camera* camera = station ? station->GetCamera() : photograph->GetCamera();
    if (!camera) return;
    BeginEdit(interim);
    // Keeps LayoutChanged from reloading the panel whose wheel is being turned.
    refreshPanels = 0;
    if (which == 0) {
        RandomVariable f;
        camera->GetFocalLength(f, 1);
        f.Value() = value;
        camera->SetFocalLength(f, 1);
    } else if (which <= 2) {
        Point2DRandom pp;
        camera->GetPrincipalPoint(pp, 1);
        (which == 1 ? pp.x() : pp.y()).Value() = value;
        camera->SetPrincipalPoint(pp, 1);
    } else {
        Point2DRandom size;
        camera->GetFormatSize(size, 1);
        (which == 3 ? size.x() : size.y()).Value() = value;
        camera->SetFormatSize(size, 1);
    }
    refreshPanels = 1;
    // With the scale lock on, a new focal length also moves the station, so the edit ends as a
    // station edit does.
    if (which == 0 && scaleLock && !interim) {
        // The change notice has dollied the station.
        SetRedrawLevel(holdImage ? 6 : 0);
        Redraw();
        commitPending = 1;
        RequestResumeUpdates();
        return;
    }
    EndEdit(interim, 1);
}

void ManualView::SetFocalLength(double value, int interim) {
    CameraValue(0, value, interim);
}
void ManualView::SetPrincipalPointX(double value, int interim) {
    CameraValue(1, value, interim);
}
void ManualView::SetPrincipalPointY(double value, int interim) {
    CameraValue(2, value, interim);
}
void ManualView::SetFormatWidth(double value, int interim) {
    CameraValue(3, value, interim);
}
void ManualView::SetFormatHeight(double value, int interim) {
    CameraValue(4, value, interim);
}

void ManualView::SetTilt(double value, int interim) {
    if (!station) return;
    BeginEdit(interim);
    refreshPanels = 0;
    station->SetTwist(value);
    refreshPanels = 1;
    EndStationEdit(interim);
}

// Moves the station along its line to the target, which stays put. From (3, 4, 0) with the target
// at the origin d is 5; a value of 10 gives s = 2 and the position (6, 8, 0). With the two closer
// than 1e-10 there is no direction to follow, so the station stays, yet the edit is still closed.
void ManualView::SetDistance(double value, int interim) {
    if (!station) return;
    BeginEdit(interim);
    const Point3DDouble p = Values(station->GetPosition()), t = station->GetTarget();
    const double dx = p.x() - t.x(), dy = p.y() - t.y(), dz = p.z() - t.z();
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > 1e-10) {
        const double s = value / d;
        refreshPanels = 0;
        station->SetPosition(Point3DRandom(t.x() + dx * s, t.y() + dy * s, t.z() + dz * s), 1);
        refreshPanels = 1;
    }
    EndStationEdit(interim);
}

// The ratio is taken once, from the pose and lens at the moment of switching on. FollowScaleLock
// then works from this fixed ratio, so small errors do not add up from step to step.
void ManualView::SetScaleLock(int on) {
    scaleLock = on;
    if (on && station && station->GetCamera())
        scaleRatio = ScaleLock::Ratio(Values(station->GetPosition()), station->GetTarget(),
                                      FocalOf(station->GetCamera()));
}

// Keeps the ratio after a change: a moved station gets a new focal length, and a changed camera,
// be it in lens or format, gets a new station position. LayoutChanged calls this with busy set, so
// notices raised here are ignored and the two sides do not set each other off. For the same reason
// the panels and the render store are refreshed by hand.
void ManualView::FollowScaleLock(VObject* changed) {
    // The test is written as a negation so that a ratio that is not a number is turned away along
    // with zero and negative ones.
    if (!scaleLock || !station || !station->GetCamera() || !(scaleRatio > 0.0)) return;
    Camera* camera = station->GetCamera();
    const Point3DDouble p = Values(station->GetPosition()), t = station->GetTarget();
    if (changed == station) {
        RandomVariable f;
        camera->GetFocalLength(f, 1);
        f.Value() = ScaleLock::FocalLength(p, t, scaleRatio);
        camera->SetFocalLength(f, 1);
        if (cameraPanel) cameraPanel->RefreshFocalLength();
    } else {
        const Point3DDouble moved = ScaleLock::Position(p, t, scaleRatio, FocalOf(camera));
        station->SetPosition(Point3DRandom(moved.x(), moved.y(), moved.z()), 1);
        renderStore->UpdateStation(station);
        if (stationPanel) stationPanel->SetStation(station);
    }
}

// The panels' steps are multiplied and the drag factor is set outright. With f = 10, switching on
// turns a step of 10 into 1 and switching off turns it back into 10, so the panel steps rely on
// the switch alternating: two calls with on in a row would divide twice.
void ManualView::SetFineAdjust(int on) {
    fineAdjust = on;
    if (editViews.empty()) return;
    const double f = Preferences::Global().GetReal("FineAdjust", 10.0, "Inverse");
    if (!(f > 0.0)) return;
    const double factor = on ? 1.0 / f : f;
    if (cameraPanel) cameraPanel->ScaleSteps(factor);
    if (stationPanel) stationPanel->ScaleSteps(factor);
    for (CameraLayoutEditView* v : editViews) v->SetDragFactor(on ? 1.0 / f : 1.0);
}

void ManualView::SetHoldImage(int on) {
    holdImage = on;
    if (photoView) photoView->SetHoldImage(on);
    // Level 4 brings the wireframe up to the new view point without invalidating the photograph,
    // and level 3 then leaves the photograph alone until the next edit. Letting go repaints it in
    // full at level 1.
    if (on) {
        SetRedrawLevel(4);
        Redraw();
        Redraw();
        SetRedrawLevel(3);
    } else {
        SetRedrawLevel(1);
        Redraw();
    }
}

void ManualView::ShowCameraPanel(int on) {
    if (!cameraPanel) return;
    if (on) {
        cameraPanel->showModeless();
    } else {
        // The lock's box is on the panel about to be hidden, and a lock left on could not be seen
        // or switched off there. ClearLock reports the change when the box was checked; scaleLock
        // is cleared in either case.
        cameraPanel->ClearLock();
        scaleLock = 0;
        cameraPanel->hide();
    }
    Layout();
    invalidate();
}

// Levels 0 and 1 repaint the photograph in full, 2 and 4 draw just the wireframe, and the rest
// stop after the planner's part. Level 0 is skipped while updates are suspended.
void ManualView::Redraw() {
    if (UpdatesSuspended() && redrawLevel == 0) return;
    PlanningToolView::Redraw();
    if (!photoView) return;
    if (redrawLevel == 0 || redrawLevel == 1) {
        photoView->UpdateViewPoint();
        photoView->invalidate();
        if (photoView->GetImagePane()) photoView->GetImagePane()->RepaintAll();
    } else if (redrawLevel == 2 || redrawLevel == 4) {
        photoView->UpdateViewPoint();
        photoView->DrawWireframe();
    }
}

// Answers each notice from the registered objects. The busy flag drops notices raised by the work
// done here. The photograph comes first, since it may bring or take away the station that the
// later tests compare with.
void ManualView::LayoutChanged(VObject* object, RegisteredChange* change) {
    if (busy) return;
    busy = 1;
    try {
        auto* collection = dynamic_cast<ChangableCollection*>(object);
        if (collection)
            if (auto* notice = dynamic_cast<CollectionRegChng*>(change))
                if (notice->GetKind() == CollectionRegChng::kAdded)
                    if (auto* added = dynamic_cast<CameraStation*>(notice->GetObject()))
                        observer->AddRegistration(&added->GetRegistration());
        if (object == photograph) {
            if (!station && photograph->GetCameraStation()) {
                station = photograph->GetCameraStation();
                ShowOwnStation();
                TrackStation();
                if (stationPanel) stationPanel->SetStation(station);
                EnablePanels(1);
                if (photoView) {
                    photoView->SetRenderStore(renderStore.get());
                    photoView->SetWireframeVisible(1);
                }
            } else if (!photograph->GetCameraStation() && station) {
                HideOwnStation();
                station = nullptr;
                if (stationPanel) stationPanel->SetStation(nullptr);
                if (cameraPanel) cameraPanel->Enable(0);
            }
            invalidate();
            if (photoView) photoView->UpdateViewPoint();
        }
        Camera* camera = station ? station->GetCamera() : nullptr;
        // Stations and cameras of other photographs are passed over, even for the planner's
        // handling.
        const bool other = (dynamic_cast<CameraStation*>(object) && object != station) ||
                           (dynamic_cast<Camera*>(object) && object != camera);
        if (!other) {
            const bool ours = station && (object == station || (camera && object == camera));
            if (ours) {
                if (refreshPanels) {
                    if (object == station && stationPanel) stationPanel->SetStation(station);
                    if (cameraPanel) {
                        cameraPanel->SetCamera(camera);
                        // SetCamera loads the steps afresh from the camera's values, which loses
                        // the fine factor, so it is applied again. The station panel keeps its
                        // fine steps through a reload and needs no such help.
                        if (fineAdjust) {
                            const double f =
                                Preferences::Global().GetReal("FineAdjust", 10.0, "Inverse");
                            if (f > 0.0) cameraPanel->ScaleSteps(1.0 / f);
                        }
                    }
                }
                if ((redrawLevel == 4 || redrawLevel == 1) && photoView) photoView->DrawWireframe();
                // Runs before the planner's handling and the drawing below, so that both find
                // camera and station already matched.
                FollowScaleLock(object);
            }
            PlanningToolView::LayoutChanged(object, change);
            if (ours && photoView) {
                if (redrawLevel == 5 || redrawLevel == 1) {
                    photoView->UpdateViewPoint();
                    photoView->DrawWireframe();
                } else if (redrawLevel == 0 && !UpdatesSuspended()) {
                    photoView->UpdateViewPoint();
                    photoView->invalidate();
                }
            }
            if (object == cameraLayout && !UpdatesSuspended() && photoView) photoView->invalidate();
        }
    } catch (const CException&) {
    }
    // Reached after a caught exception as well; with busy left set the window would ignore later
    // notices.
    busy = 0;
}

void ManualView::SetUpdatesSuspended(int flag) {
    // In place of the planner's own handling: this window refreshes its
    // station and photograph rather than rebuilding the store.
    XqMdiView::SetUpdatesSuspended(flag);  // NOLINT(bugprone-parent-virtual-call)
    // Acts when updates resume and a refresh is waiting, such as the one SetProject leaves.
    if (flag != 0 || !refreshPending) return;
    if (renderStore) {
        if (station) renderStore->UpdateStation(station);
        if (cameraLayout->GetWorldObject())
            renderStore->SetWorldShape(cameraLayout->GetWorldObject());
    }
    invalidate();
    if (redrawLevel == 0 && photoView) {
        photoView->UpdateViewPoint();
        photoView->invalidate();
    }
    refreshPending = 0;
}

// Moves the window to another project by finding the photograph of the same number there. Nothing
// of the old project is replaced until the search has succeeded.
void ManualView::SetProject(Project* newProject) {
    DeleteStatusContents();
    Photograph* found = newProject && newProject->GetPhotoCollection()
                            ? newProject->GetPhotoCollection()->FindByNumber(photoNumber)
                            : nullptr;
    if (!found) {
        // The photograph is no longer in the project: the window has nothing
        // to orient and closes.
        observer.reset();
        Close();
        return;
    }
    project = newProject;
    cameraLayout = project->GetCameraLayout();
    photograph = found;
    station = photograph->GetCameraStation();
    observer.reset();
    auto store = std::make_unique<CameraStnRenderStore>(station, cameraLayout);
    // The views are given the new store before the assignment below destroys the old one.
    for (CameraLayoutEditView* v : editViews) v->SetRenderStore(store.get());
    renderStore = std::move(store);
    if (station) TrackStation();
    delete photoView;
    photoView = nullptr;
    NewPhotoView();
    Layout();
    RegisterObservers();
    if (Camera* camera = photograph->GetCamera())
        observer->AddRegistration(&camera->GetRegistration());
    observer->AddRegistration(&photograph->GetRegistration());
    if (cameraPanel) cameraPanel->SetCamera(photograph->GetCamera());
    if (stationPanel) stationPanel->SetStation(station);
    SetUnits(project->GetUnits());
    // Leaves the repaint to the next resume in SetUpdatesSuspended.
    refreshPending = 1;
}

void ManualView::SetUnits(const Units& newUnits) {
    PlanningToolView::SetUnits(newUnits);
    ReshowStationStatus();
    if (stationPanel) {
        // The unit has to be set before the station is loaded again, so that the distance is shown
        // in it. The camera panel is left out because its values are in millimetres whatever the
        // project's unit.
        stationPanel->SetUnits(newUnits);
        stationPanel->SetStation(station);
    }
}

int ManualView::ChildActivated(XqMdiView*) {
    NotifyActivation(this, mode);
    if (photoView) photoView->RealisePalette();
    return 1;
}

void ManualView::Close() {
    requestClose();
}

void ManualView::Help() {
    // The leading colons reach the global Help, which the name of this method would otherwise
    // hide.
    try {
        ::Help(this, 0).ShowKey(ids::kHelpManualOrientation);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}
