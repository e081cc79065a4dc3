/*
 * Builds a cross of four arrow buttons around a centre button and turns their events into the
 * owner's callbacks. Arrow actions and arrow releases both end in Fire, which skips an unset
 * callback. The centre button works on differences: the press stores the pointer's screen
 * position, and each move reports the distance from the stored position and then replaces it. The
 * buttons have to exist before ConnectButtons attaches handlers to them, which is why it creates
 * them itself.
 */
#include "planning/view_point_control.h"

#include <array>

#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_notifier.h"
#include "windows/positional_button.h"
#include "windows/repeating_button.h"

VANTREL_DEFINE_CLASS(ViewPointControl, VView)

namespace {
constexpr int kPanelSize = 50;
constexpr int kSizeCursor = 2;

// The corners between the buttons are of the buttons' face, so that the
// panel reads as one control over the view.
void UseFace(VWindow* panel) {
    // Static because the window is handed a pointer to the brush; one brush serves every panel and
    // outlives the call.
    static const VBrush face(VColor::standard(kColorLightGray));
    panel->setBackground(&face);
}
}  // namespace

// In a 300 by 200 parent the panel's frame starts at (250, 150). It is computed once, from the
// sizes passed in.
ViewPointControl::ViewPointControl(VWindow* parent, int parentWidth, int parentHeight)
    : VView(VFrame(parentWidth - kPanelSize, parentHeight - kPanelSize, kPanelSize, kPanelSize),
            parent, 1) {
    UseFace(this);
    ConnectButtons();
    bringToTop();
}

// For derived panels with a layout of their own: during this constructor a virtual CreateButtons
// would still resolve to the base version, so the derived constructor has to call ConnectButtons
// itself.
ViewPointControl::ViewPointControl(VWindow* parent, const VFrame& frame) : VView(frame, parent, 1) {
    UseFace(this);
}

ViewPointControl::~ViewPointControl() {
    // The override cursor of a drag cut short goes with the panel.
    if (centreButton && centreButton->CaptureCount() > 0) VNotifier::instance()->restoreCursor();
}

void ViewPointControl::CreateButtons() {
    static const Layout kLayout{16,
                                {{"UB_UpArrowOut", "UB_UpArrowIn"},
                                 {"UB_RtArrowOut", "UB_RtArrowIn"},
                                 {"UB_DnArrowOut", "UB_DnArrowIn"},
                                 {"UB_LfArrowOut", "UB_LfArrowIn"},
                                 {"UB_CnArrowOut", "UB_CnArrowIn"}}};
    CreateButtons(kLayout);
}

void ViewPointControl::CreateButtons(const Layout& layout) {
    const int s = layout.size;
    auto names = [&](int i) {
        // The two picture names of button i, closed by a null.
        return std::array<const char*, 3>{layout.names[i][0], layout.names[i][1], nullptr};
    };
    const auto up = names(0), rt = names(1), dn = names(2), lf = names(3), cn = names(4);
    // Cells of a 3 by 3 grid with empty corners. With s = 16 the right arrow starts at (32, 16)
    // and the cross spans 48 pixels, which fits the 50 pixel panel.
    upButton = new RepeatingButton(up.data(), VFrame(s, 0, s, s), this);
    rightButton = new RepeatingButton(rt.data(), VFrame(2 * s, s, s, s), this);
    downButton = new RepeatingButton(dn.data(), VFrame(s, 2 * s, s, s), this);
    leftButton = new RepeatingButton(lf.data(), VFrame(0, s, s, s), this);
    centreButton = new PositionalButton(cn.data(), VFrame(s, s, s, s), this);
}

void ViewPointControl::ConnectButtons() {
    CreateButtons();
    for (RepeatingButton* b : {upButton, downButton, leftButton, rightButton})
        b->SetCallback(this, &ViewPointControl::ArrowAction);
    upButton->SetReleaseCallback(this, &ViewPointControl::UpRelease);
    downButton->SetReleaseCallback(this, &ViewPointControl::DownRelease);
    leftButton->SetReleaseCallback(this, &ViewPointControl::LeftRelease);
    rightButton->SetReleaseCallback(this, &ViewPointControl::RightRelease);
    centreButton->SetPressCallback(this, &ViewPointControl::CentrePressed);
    centreButton->SetReleaseCallback(this, &ViewPointControl::CentreReleased);
    centreButton->SetCallback(this, &ViewPointControl::CentreMoved);
}

void ViewPointControl::ArrowAction(ResourceButton* button) {
    if (button == upButton)
        Fire(up);
    else if (button == downButton)
        Fire(down);
    else if (button == leftButton)
        Fire(left);
    else if (button == rightButton)
        Fire(right);
}

void ViewPointControl::CentrePressed() {
    // Without this starting point the first move would be measured from the end of the previous
    // drag.
    centreButton->LastScreenPosition(lastCursorX, lastCursorY);
    VNotifier::instance()->setCursor(kSizeCursor);
}

void ViewPointControl::CentreReleased() {
    VNotifier::instance()->restoreCursor();
}

void ViewPointControl::CentreMoved(ResourceButton*) {
    // The movement as the mouse events report it, so that the pointer is
    // never moved behind the user's back.
    int x = 0, y = 0;
    centreButton->LastScreenPosition(x, y);
    // An event without movement is dropped, so the callback never receives (0, 0).
    if (x == lastCursorX && y == lastCursorY) return;
    if (drag) drag(x - lastCursorX, y - lastCursorY);
    lastCursorX = x;
    lastCursorY = y;
}
