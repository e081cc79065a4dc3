/*
 * Turns mouse input in the pane into moves of the selected stations, targets, restriction planes
 * and shape faces. mouseDown selects and opens a drag, mouseMove passes each step to DragStep, and
 * EndDrag closes it with a last redraw. A step converts the last and the current pixel into model
 * points and gives their difference to the Move methods, which set the changed flag when they
 * alter something. lastX and lastY must hold the start pixel before a drag begins. Hiding and
 * showing the pointer must stay paired, because the show count lives outside the pane.
 */
#include "planning/camera_layout_edit_view.h"

#include <cmath>
#include <memory>

#include "features/world_object.h"
#include "model/camera_station.h"
#include "model/restriction_plane.h"
#include "numerics/point_3d_random.h"
#include "planning/center_point.h"
#include "planning/edit_world_object.h"
#include "planning/layout_drag.h"
#include "planning/layout_render_store.h"
#include "planning/layout_view_point.h"
#include "planning/planning_tool_view.h"
#include "planning/port_render_device.h"
#include "planning/standard_view_cycle.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_mouse_cursor.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_pen.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "services/assertion.h"
#include "services/math_exception.h"
#include "services/messages.h"
#include "services/unsigned32_array.h"

VANTREL_DEFINE_CLASS(CameraLayoutEditView, CameraLayoutView)

namespace {
constexpr int kCycleWidth = 30;
constexpr int kCycleHeight = 20;
// The modifier bits of a key state: Shift with the left button.
bool ShiftAndLeftDown() {
    VNotifier* n = VNotifier::instance();
    return n->isLeftButtonDown() && n->isKeyDown(0x10);
}
}  // namespace

CameraLayoutEditView::CameraLayoutEditView() = default;

CameraLayoutEditView::CameraLayoutEditView(const VFrame& frame, PlanningToolView* planner,
                                           RenderStore* store, const Point3DDouble& layoutCentre)
    : CameraLayoutView(frame, planner, store, 33), owner(planner) {
    int w = 0, h = 0;
    getClientSize(w, h);
    auto* point = new LayoutViewPoint(store, w, h);
    // The pane takes ownership of the raw pointer here. SetViewportSize below does nothing without
    // a view point, so it has to come later.
    SetViewPoint(point);
    point->SetParallel(1);
    point->ShowRestrictions(1);
    point->ShowTargetMarker(1);
    SetViewportSize(w, h);
    point->SetCentre(layoutCentre);
    // The button sits in the lower right corner: a client area of 400 by 300 puts it at (370,
    // 280). The method resized keeps it there.
    cycleButton = std::make_unique<VButton>(
        VFrame(w - kCycleWidth, h - kCycleHeight, kCycleWidth, kCycleHeight), this, "<>");
    cycleButton->uponClick(this, &CameraLayoutEditView::CycleStandardView);
}

CameraLayoutEditView::~CameraLayoutEditView() {
    // A pane destroyed in the middle of a drag would otherwise leave the pointer hidden for the
    // whole program.
    ShowPointer();
}

LayoutViewPoint* CameraLayoutEditView::Layout() const {
    // The cast is unchecked and relies on the view point being the LayoutViewPoint that the
    // constructor installs.
    return static_cast<LayoutViewPoint*>(viewPoint.get());
}

LayoutRenderStore* CameraLayoutEditView::Store() const {
    // Gives null for no store and for a store of another kind, so callers test the result before
    // use.
    return dynamic_cast<LayoutRenderStore*>(renderStore);
}

void CameraLayoutEditView::SetMode(int newMode) {
    if (newMode == 4) {
        // Set before the cursor is made, so a lack of memory costs the cursor shape but not the
        // mode.
        mode = newMode;
        try {
            UseCursor(std::make_unique<VMouseCursor>("UC_CStn"));
        } catch (const CMemoryException&) {
            ShowLowMemory();
        }
    } else if (newMode == 5) {
        mode = newMode;
        UseCursor(std::make_unique<VMouseCursor>(0));
    } else {
        CameraLayoutView::SetMode(newMode);
    }
}

int CameraLayoutEditView::StationsSelected() const {
    LayoutRenderStore* store = Store();
    if (!store) return 0;
    // The list belongs to the caller, so it is held in a unique_ptr here and in the other methods
    // that ask for a selection. It is built anew at each call.
    std::unique_ptr<VOrdCollect> stations(store->GetSelectedStations());
    return stations ? stations->count() : 0;
}

int CameraLayoutEditView::HasSelection() const {
    LayoutRenderStore* store = Store();
    if (!store) return 0;
    std::unique_ptr<VOrdCollect> planes(store->GetSelectedRestrictions());
    std::unique_ptr<Unsigned32Array> faces(store->GetSelectedShapeFaces());
    // The target marker counts as a selection too, even when no station, plane or face is
    // selected.
    return StationsSelected() > 0 || (planes && planes->count() > 0) ||
           (faces && faces->count() > 0) || store->IsTargetMarkerSelected();
}

void CameraLayoutEditView::StartDrag(int x, int y) {
    dragging = 1;
    if (owner) {
        owner->UpdateAll();
        owner->SelectionChanged(1);
    }
    // Kept until the pointer has moved far enough to count as a drag. DragStep then replaces it
    // with (-1, -1).
    pressPoint = Point2DDouble(x, y);
}

void CameraLayoutEditView::StartTargetDrag(int x, int y) {
    // Selecting the marker makes DragStep move targets and not stations.
    if (Layout()) Layout()->SelectTargetMarker();
    lastX = x;
    lastY = y;
    StartDrag(x, y);
}

Point3DDouble CameraLayoutEditView::ToModel(int x, int y) const {
    int w = 0, h = 0;
    getClientSize(w, h);
    // Halves of the client size rounded toward zero.
    const int cx = w / 2, cy = h / 2;
    // The view point measures from the middle of the pane: in a pane 401 pixels wide, cx is 200
    // and x = 250 becomes 50.
    return viewPoint->ScreenToModel(x - cx, y - cy, 0, 1);
}

void CameraLayoutEditView::ModelToScreen(const Point3DDouble& point, int& x, int& y) const {
    double sx = 0, sy = 0;
    viewPoint->ModelToScreen(point, 1, sx, sy);
    int w = 0, h = 0;
    getClientSize(w, h);
    // Reverses ToModel by adding the same rounded halves, then goes on from pane to screen
    // coordinates, which setCursorPos needs.
    x = static_cast<int>(sx) + w / 2;
    y = static_cast<int>(sy) + h / 2;
    mapToScreen(x, y);
}

int CameraLayoutEditView::mouseDown(int x, int y) {
    // The calls below reach the owner and may lead back here. A press that arrives while another
    // is being handled is swallowed.
    if (inPress) return 1;
    inPress = 1;
    try {
        if (!renderStore) AssertionFailure("renderStore", __FILE__, __LINE__);
        // Closes a drag that is still open before this press overwrites lastX, lastY and moved.
        EndDrag();
        if (mode == 1 || mode == 2) {
            ZoomClick();
        } else if (mode == 5) {
            // In this mode the click ends the placing of a target and selects nothing.
            if (owner) owner->TargetDragFinished();
        } else if (mode == 0) {
            lastX = x;
            lastY = y;
            // Makes the next mouseMove commit an undo step before it changes anything.
            moved = 0;
            LayoutViewPoint* point = Layout();
            LayoutRenderStore* store = Store();
            // The marker, else (stations only) a station, starts a drag
            // with the pointer hidden.
            bool hidden = point->HitTargetMarker(x, y, this) != 0;
            if (!hidden && !stationsOnly) {
                // The old selection goes before the new hit test. With Shift and the left button
                // down it stays, so that a click adds to it, but the target marker is removed in
                // both cases.
                if (HasSelection() && store) {
                    store->DeleteTargetMarker();
                    if (!ShiftAndLeftDown()) store->DeselectAll();
                    if (getParent()) getParent()->invalidate();
                }
                if (point->HandleClick(x, y, this)) {
                    StartDrag(x, y);
                    // The pointer stays visible when just planes or faces are dragged, because
                    // DragStep does not recentre it for them.
                    if (StationsSelected() > 0) HidePointer();
                } else if (owner) {
                    // Nothing was hit, so no drag starts and the owner learns that the selection
                    // is empty or unchanged by this click.
                    owner->SelectionChanged(0);
                }
            } else if (!hidden) {
                hidden = point->SelectAt(x, y) != 0;
            }
            if (hidden) {
                StartDrag(x, y);
                HidePointer();
            }
        }
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const MathException& e) {
        ShowMathError(e.GetKind());
    }
    inPress = 0;
    return 1;
}

int CameraLayoutEditView::mouseMove(int x, int y, int buttonDown) {
    try {
        // Runs on the first move after a press, before DragStep, so that the undo step is closed
        // while the layout is still as it was. The moved flag then keeps the rest of the drag in
        // one step.
        if (!moved && (buttonDown == 1 || VNotifier::instance()->isKeyDown(0x10)) && owner)
            owner->CommitUndo();
        if (dragging) DragStep(x, y);
        moved = 1;
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const MathException& e) {
        ShowMathError(e.GetKind());
    }
    return 1;
}

void CameraLayoutEditView::DragStep(int x, int y) {
    // (-1, -1) means that the threshold is already passed, so later steps count even close to the
    // press point. A step that is held back leaves lastX and lastY alone, so the first real step
    // includes the whole distance from the press.
    if (pressPoint.x() >= 0 || pressPoint.y() >= 0) {
        // A click, or a hand's tremble, moves nothing.
        if (LayoutDrag::HeldBack(pressPoint.x(), pressPoint.y(), x, y)) return;
        pressPoint = Point2DDouble(-1, -1);
    }
    // Both pixels are converted under the same view, so the difference is the pointer's movement
    // in model units.
    const Point3DDouble from = ToModel(lastX, lastY), to = ToModel(x, y);
    const Point3DDouble delta(to.x() - from.x(), to.y() - from.y(), to.z() - from.z());
    lastX = x;
    lastY = y;
    LayoutRenderStore* store = Store();
    // The hidden pointer of a station or target drag goes back to the
    // pane's centre, so that the drag never meets the screen's edge; where
    // the windowing system refuses, the drag follows the pointer as it is.
    if (store && (store->IsTargetMarkerSelected() || StationsSelected() > 0)) {
        int w = 0, h = 0;
        getClientSize(w, h);
        int sx = w / 2, sy = h / 2;
        mapToScreen(sx, sy);
        // After the jump the centre becomes the last position, so the mouse move caused by the
        // jump itself gives no delta. In a pane 400 wide a pointer going from 200 to 207 moves the
        // station by 7 pixels' worth and is then put back to 200.
        if (VNotifier::instance()->setCursorPos(sx, sy)) {
            lastX = w / 2;
            lastY = h / 2;
        }
    }
    // The flag has two uses: within a step it tells whether to redraw now, and across the drag it
    // tells EndDrag whether to redraw at the end. It is saved here and set again below, so a step
    // without effect does not lose an earlier change.
    const int before = changed;
    changed = 0;
    if (owner) owner->SetRedrawLevel(4);
    if (store && store->IsTargetMarkerSelected())
        MoveTargets(delta);
    else
        MoveStations(delta);
    // Planes and faces get the delta without dragFactor, which MoveStations and MoveTargets apply
    // to their own copies.
    MoveRestrictions(delta);
    MoveShapeFaces(delta);
    if (changed && owner) {
        owner->SetRedrawLevel(2);
        owner->Redraw();
    }
    if (before) changed = 1;
}

void CameraLayoutEditView::MoveStations(Point3DDouble delta) {
    if (LayoutDrag::Negligible(delta)) return;
    LayoutRenderStore* store = Store();
    if (!store) return;
    delta = Point3DDouble(delta.x() * dragFactor, delta.y() * dragFactor, delta.z() * dragFactor);
    std::unique_ptr<VOrdCollect> stations(store->GetSelectedStations());
    for (VObject* o : *stations) {
        auto* station = static_cast<CameraStation*>(o);
        Point3DRandom p = station->GetPosition();
        // Only the values of the position shift; p is a copy, so the station changes when it is
        // handed back below.
        p.x().Value() += delta.x();
        p.y().Value() += delta.y();
        p.z().Value() += delta.z();
        // Moved separately, the station gets a new position alone. Otherwise the target takes the
        // same delta, which keeps direction and distance: position (0, 0, 5) and target (0, 0, 0)
        // with delta (1, 0, 0) become (1, 0, 5) and (1, 0, 0).
        if (moveSeparately) {
            station->SetPosition(p, 1);
        } else {
            const Point3DDouble t = station->GetTarget();
            station->SetPositionAndTarget(
                p, Point3DDouble(t.x() + delta.x(), t.y() + delta.y(), t.z() + delta.z()));
        }
        changed = 1;
    }
}

// The counterpart of MoveStations for a drag of the marker: the target leads, and the position
// follows by the same delta unless the two move separately. The targets of all selected stations
// shift by the same amount and do not meet in one point.
void CameraLayoutEditView::MoveTargets(Point3DDouble delta) {
    if (LayoutDrag::Negligible(delta)) return;
    LayoutRenderStore* store = Store();
    if (!store) return;
    delta = Point3DDouble(delta.x() * dragFactor, delta.y() * dragFactor, delta.z() * dragFactor);
    std::unique_ptr<VOrdCollect> stations(store->GetSelectedStations());
    for (VObject* o : *stations) {
        auto* station = static_cast<CameraStation*>(o);
        const Point3DDouble t = station->GetTarget();
        const Point3DDouble target(t.x() + delta.x(), t.y() + delta.y(), t.z() + delta.z());
        if (moveSeparately) {
            station->SetTarget(target);
        } else {
            Point3DRandom p = station->GetPosition();
            p.x().Value() += delta.x();
            p.y().Value() += delta.y();
            p.z().Value() += delta.z();
            station->SetPositionAndTarget(p, target);
        }
        changed = 1;
    }
}

void CameraLayoutEditView::MoveRestrictions(const Point3DDouble& delta) {
    if (LayoutDrag::Negligible(delta)) return;
    LayoutRenderStore* store = Store();
    if (!store) return;
    std::unique_ptr<VOrdCollect> planes(store->GetSelectedRestrictions());
    for (VObject* o : *planes) {
        auto* plane = static_cast<RestrictionPlane*>(o);
        // The plane moves by what LayoutDrag makes of its normal and the delta, not by the raw
        // delta. Its point is shifted and its normal stays, so it remains parallel to itself.
        const Point3DDouble move = LayoutDrag::RestrictionMove(plane->GetNormal(), delta);
        const Point3DDouble p = plane->GetPoint();
        plane->SetPoint(Point3DDouble(p.x() + move.x(), p.y() + move.y(), p.z() + move.z()));
        changed = 1;
    }
}

void CameraLayoutEditView::MoveShapeFaces(const Point3DDouble& delta) {
    if (LayoutDrag::Negligible(delta)) return;
    LayoutRenderStore* store = Store();
    if (!store) return;
    std::unique_ptr<Unsigned32Array> faces(store->GetSelectedShapeFaces());
    if (!faces || faces->count() == 0) return;
    // DragStep has already advanced lastX and lastY, so the test is made at the new pointer
    // position, or at the pane's centre if the pointer was put back there. Without a hit the faces
    // stay where they are.
    if (!Layout()->PickShapeFaces(lastX, lastY, this, 0)) return;
    auto* world = dynamic_cast<EditWorldObject*>(store->GetWorldObject());
    // A world object that is locked or of another type is left alone, and changed stays as it was.
    if (!world || world->IsLocked()) return;
    world->MoveFace(*faces, delta);
    changed = 1;
}

int CameraLayoutEditView::mouseUp(int x, int y) {
    // EndDrag first puts the still hidden pointer on the dragged object, so that it appears there
    // and is not seen jumping.
    EndDrag();
    ShowPointer();
    if (mode != 4) return 1;
    try {
        // SelectAt changes the selection, so the count must come after it. Exactly one station
        // under the click is reported as picked; in other cases a new one is placed at the clicked
        // model point.
        if (Layout()->SelectAt(x, y) && StationsSelected() == 1) {
            std::unique_ptr<VOrdCollect> stations(Store()->GetSelectedStations());
            if (owner) owner->StationPicked(static_cast<CameraStation*>(stations->idAt(0)));
            return 1;
        }
        // Gives a drag that follows the placing its start pixel and lets its first move commit an
        // undo step.
        lastX = x;
        lastY = y;
        moved = 0;
        if (owner) owner->StationPlaced(this, ToModel(x, y), x, y);
        HidePointer();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const MathException& e) {
        ShowMathError(e.GetKind());
    }
    return 1;
}

void CameraLayoutEditView::EndDrag() {
    // Makes repeated calls harmless, as both mouseDown and mouseUp call this whether or not a drag
    // is open.
    if (!dragging) return;
    dragging = 0;
    if (changed) {
        // Cleared before the redraw, so that the next drag starts without a change to its name.
        changed = 0;
        if (owner) {
            owner->SetRedrawLevel(0);
            owner->Redraw();
        }
    }
    moved = 0;
    // The pointer shows again on what was dragged: the first selected
    // station's target, or the station itself.
    LayoutRenderStore* store = Store();
    if (!store || !viewPoint) return;
    std::unique_ptr<VOrdCollect> stations(store->GetSelectedStations());
    if (!stations || stations->count() == 0) return;
    auto* first = static_cast<CameraStation*>(stations->idAt(0));
    Point3DDouble at = first->GetTarget();
    if (!store->IsTargetMarkerSelected()) {
        const Point3DRandom p = first->GetPosition();
        at = Point3DDouble(p.x().Value(), p.y().Value(), p.z().Value());
    }
    int sx = 0, sy = 0;
    ModelToScreen(at, sx, sy);
    VNotifier::instance()->setCursorPos(sx, sy);
}

void CameraLayoutEditView::RepaintIfDragging() {
    if (dragging) invalidate();
}

void CameraLayoutEditView::HidePointer() {
    if (!pointerShown) return;
    pointerShown = 0;
    // The system shows the pointer while its count is 0 or more, so one call need not be enough:
    // from 1 it takes two to reach -1. The pointerShown flag keeps this pane from counting down
    // again.
    VNotifier* n = VNotifier::instance();
    while (n->cursorShowCount() >= 0) n->showCursor(0);
}

void CameraLayoutEditView::ShowPointer() {
    if (pointerShown) return;
    pointerShown = 1;
    VNotifier* n = VNotifier::instance();
    while (n->cursorShowCount() < 0) n->showCursor(1);
}

int CameraLayoutEditView::mouseEnter(int) {
    // mouseExit shows the pointer when it leaves the pane, so a station drag that comes back has
    // to hide it again.
    if (dragging && StationsSelected() > 0) HidePointer();
    return 1;
}

int CameraLayoutEditView::mouseExit(int) {
    ShowPointer();
    return 1;
}

void CameraLayoutEditView::CycleStandardView() {
    if (!viewPoint) return;
    // The angles are cut to whole numbers before the next direction is chosen, so 89.6 counts as
    // 89. The distance is passed on unchanged below, so the size of the picture does not depend on
    // the turn.
    const auto turn = StandardViewCycle::Next(static_cast<int>(viewPoint->GetElevation()),
                                              static_cast<int>(viewPoint->GetAzimuth()));
    setTitle(win32::loadString(turn.titleId));
    SetPolarPlacement(viewPoint->GetDistance(), turn.azimuth, turn.elevation);
    invalidate();
}

void CameraLayoutEditView::DrawAxisIndicator() {
    if (!viewPoint) return;
    int w = 0, h = 0;
    getClientSize(w, h);
    const auto i = StandardViewCycle::AxisIndicator(static_cast<int>(viewPoint->GetElevation()),
                                                    static_cast<int>(viewPoint->GetAzimuth()), h);
    VPort port(this);
    if (!port.open()) return;
    port.setPen(VPen(VColor(0, 0, 0)));
    // Two lines that meet in one corner, each axis with its own label. The pane height enters the
    // layout of the indicator, so it follows a resize.
    port.line(i.cornerX, i.cornerY, i.armX, i.cornerY);
    port.line(i.cornerX, i.cornerY, i.cornerX, i.topY);
    port.textOut(i.firstX, i.firstY, win32::loadString(i.firstId));
    port.textOut(i.secondX, i.secondY, win32::loadString(i.secondId));
}

int CameraLayoutEditView::paint() {
    if (!updatesEnabled) return 1;
    CameraLayoutView::paint();
    // Drawn after the base view, which would otherwise paint over it.
    DrawAxisIndicator();
    return 1;
}

int CameraLayoutEditView::resized(int w, int h) {
    // A view made by the default constructor has no button.
    if (cycleButton)
        cycleButton->moveResize(w - kCycleWidth, h - kCycleHeight, kCycleWidth, kCycleHeight);
    return CameraLayoutView::resized(w, h);
}
