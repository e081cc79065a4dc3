/*
 * Turns button presses into navigation calls on a client. Press, repeat and release callbacks of
 * the drag buttons run DragStart, Step and DragEnd in that order, sharing one set of pointer
 * positions, so one drag is tracked at a time. Step hands pixel deltas to the callback bound for
 * the held button. Reset and options bypass the drag state and call their client directly.
 */
#include "viewer3d/model_viewer_control.h"

#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_notifier.h"
#include "viewer3d/drag_button.h"
#include "windows/repeating_button.h"

VANTREL_DEFINE_CLASS(ModelViewerControl, VView)

namespace {
const char* const kRotateBitmaps[3] = {"UB_RotCtlUp", "UB_RotCtlDn", nullptr};
const char* const kZoomBitmaps[3] = {"UB_InCtlUp", "UB_InCtlDn", nullptr};
const char* const kPanBitmaps[3] = {"UB_PanCtlUp", "UB_PanCtlDn", nullptr};
const char* const kResetBitmaps[3] = {"UB_RstCtlUp", "UB_RstCtlDn", nullptr};
const char* const kOptionsBitmaps[3] = {"UB_OptCtlUp", "UB_OptCtlDn", nullptr};

// Both bounds count as inside. A value past one lands exactly on the opposite bound and the
// overshoot is dropped: with 40..600, 630 gives 40, not 70.
int wrap(int v, int low, int high) {
    if (v < low) return high;
    if (v > high) return low;
    return v;
}
}  // namespace

ModelViewerControl::ModelViewerControl() = default;

// The strip sits flush with the viewer's lower right corner: a 400 by 200 viewer with 5 buttons
// puts it at (250, 170), 150 wide and 30 high.
ModelViewerControl::ModelViewerControl(VWindow* viewer, int viewerWidth, int viewerHeight,
                                       int count)
    : VView(VFrame(viewerWidth - kButtonSize * count, viewerHeight - kButtonSize,
                   kButtonSize * count, kButtonSize),
            viewer),
      background(std::make_unique<VBrush>(VColor(0, 0, 0))),
      buttonCount(count) {
    setBackground(background.get());
    // Must come before the callbacks are attached, since it fills the button pointers. Called from
    // a constructor, it runs this class's version even if a subclass overrides it.
    CreateButtons();
    rotateButton->SetPressCallback(this, &ModelViewerControl::RotateStart);
    rotateButton->SetCallback(this, &ModelViewerControl::RotateStep);
    rotateButton->SetReleaseCallback(this, &ModelViewerControl::DragEnd);
    zoomButton->SetPressCallback(this, &ModelViewerControl::ZoomStart);
    zoomButton->SetCallback(this, &ModelViewerControl::ZoomStep);
    zoomButton->SetReleaseCallback(this, &ModelViewerControl::DragEnd);
    panButton->SetPressCallback(this, &ModelViewerControl::PanStart);
    panButton->SetCallback(this, &ModelViewerControl::PanStep);
    panButton->SetReleaseCallback(this, &ModelViewerControl::DragEnd);
    // A click resets once; holding the button resets again after the first
    // delay and then at the repeat rate.
    resetButton->SetCallback(this, &ModelViewerControl::ResetPressed);
    resetButton->SetReleaseCallback(this, &ModelViewerControl::ButtonReleased);
    if (optionsButton) {
        // The options open once per click, when the button is let go.
        optionsButton->SetReleaseCallback(this, &ModelViewerControl::OptionsReleased);
    }
    bringToTop();
}

ModelViewerControl::~ModelViewerControl() {
    // Destroyed in mid-drag, the strip still has to undo the hide from DragStart, as DragEnd will
    // not run.
    if (dragging) VNotifier::instance()->showCursor(1);
}

void ModelViewerControl::CreateButtons() {
    auto frameAt = [](int i) { return VFrame(kButtonSize * i, 0, kButtonSize, kButtonSize); };
    rotateButton = new DragButton(kRotateBitmaps, frameAt(0), this);
    zoomButton = new DragButton(kZoomBitmaps, frameAt(1), this);
    panButton = new DragButton(kPanBitmaps, frameAt(2), this);
    resetButton = new RepeatingButton(kResetBitmaps, frameAt(3), this);
    // Only a count of exactly 5 makes this button; otherwise the pointer stays null, which the
    // constructor and Button() allow for.
    if (buttonCount == 5) optionsButton = new RepeatingButton(kOptionsBitmaps, frameAt(4), this);
}

ResourceButton* ModelViewerControl::Button(int index) const {
    switch (index) {
        case 0:
            return rotateButton;
        case 1:
            return zoomButton;
        case 2:
            return panButton;
        case 3:
            return resetButton;
        case 4:
            return optionsButton;
        default:
            return nullptr;
    }
}

void ModelViewerControl::DragStart(DragButton* button) {
    VNotifier* n = VNotifier::instance();
    held = button;
    held->PointerPosition(pointerX, pointerY);
    savedX = lastX = pointerX;
    savedY = lastY = pointerY;
    // Hides once per drag, because DragEnd shows the cursor only once.
    if (!dragging) n->showCursor(0);
    dragging = 1;
}

void ModelViewerControl::Step(const std::function<void(int, int)>& callback) {
    if (!dragging) return;
    int px = 0, py = 0;
    held->PointerPosition(px, py);
    // The strip's pointer moves as the system's did since the last step.
    const int x = lastX + (px - pointerX);
    const int y = lastY + (py - pointerY);
    pointerX = px;
    pointerY = py;
    const int wx = wrap(x, kWrapLeft, kWrapRight);
    const int wy = wrap(y, kWrapTop, kWrapBottom);
    // The system's pointer follows the wrap where it can be moved; the next
    // step then measures from where it was put.
    if ((wx != x || wy != y) && VNotifier::instance()->setCursorPos(wx, wy)) {
        // If the move is refused, pointerX and pointerY keep the real position, so the next
        // difference is still right.
        pointerX = wx;
        pointerY = wy;
    }
    // The delta is taken before wrapping: the jump is no movement.
    const int dx = x - lastX, dy = y - lastY;
    // With lastX at 590 and a move of 40, x is 630: the client gets dx = 40 while lastX becomes
    // 40.
    lastX = wx;
    lastY = wy;
    if ((dx != 0 || dy != 0) && callback) callback(dx, dy);
}

void ModelViewerControl::DragEnd() {
    if (!dragging) return;
    VNotifier* n = VNotifier::instance();
    n->setCursorPos(savedX, savedY);
    n->showCursor(1);
    // Cleared before the redraw callback, so a client asking IsDragging() there already sees the
    // drag as over.
    dragging = 0;
    held = nullptr;
    lastX = savedX;
    lastY = savedY;
    if (redraw_) redraw_();
}

void ModelViewerControl::ResetPressed(ResourceButton*) {
    if (reset_) reset_();
}

void ModelViewerControl::OptionsReleased() {
    // The inOptions flag drops a release that arrives while the options callback is still running,
    // so it cannot be entered twice.
    if (!options_ || buttonCount != 5 || inOptions) return;
    inOptions = true;
    options_();
    inOptions = false;
}
