/*
 * Draws a selectable tile and turns mouse events into clicks. Selecting only changes the flag and
 * redraws the frame; a click does not select by itself but runs the callback, which decides. A
 * double click also sets a flag that stays until TakeActivated reads and clears it.
 */
#include "windows/highlight_button.h"

#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "services/colours.h"
#include "services/preferences.h"

VANTREL_DEFINE_CLASS(HighlightButton, VControl)

namespace {
// The system window colour: what an unselected frame is drawn in.
const VColor kWindowColour(255, 255, 255);
}  // namespace

HighlightButton::HighlightButton() = default;

HighlightButton::HighlightButton(const VFrame& frame, VWindow* parent, int /*style*/)
    : VControl(frame, parent) {}

HighlightButton::~HighlightButton() = default;

void HighlightButton::Select() {
    selected = 1;
    DrawFrame();
}

void HighlightButton::Deselect() {
    selected = 0;
    DrawFrame();
}

void HighlightButton::ToggleSelection() {
    if (IsSelected())
        Deselect();
    else
        Select();
}

int HighlightButton::TakeActivated() {
    int was = activated;
    activated = 0;
    return was;
}

void HighlightButton::DrawFrame() {
    // Without a native window only the flag changes; a later paint shows it.
    if (!hasNativeWindow()) return;
    int x, y, w, h;
    getRel(x, y, w, h);
    // Read at every draw, so that a changed setting shows at once.
    VColor colour =
        selected ? ColourFromIndex(Preferences::Global().GetInt("SelectionColor", 7, "Colors"))
                 : kWindowColour;
    VPort port(this);
    if (!port.open()) return;
    port.frameRect(VRect::fromSize(1, 1, w - 1, h - 1), VPen(colour, 2));
    port.close();
}

void HighlightButton::EraseBackground() {
    int x, y, w, h;
    getRel(x, y, w, h);
    VPort port(this);
    if (!port.open()) return;
    port.fillRect(VRect::fromSize(0, 0, w, h), kWindowColour);
    port.close();
}

int HighlightButton::erase() {
    // The fill covers the whole tile, so the frame has to follow it.
    EraseBackground();
    DrawFrame();
    return 1;
}

int HighlightButton::paint() {
    DrawFrame();
    return 1;
}

int HighlightButton::mouseDown(int, int) {
    pressed_ = 1;
    return 1;
}

int HighlightButton::mouseUp(int x, int y) {
    // A release counts only after a press on this tile.
    if (!pressed_) return 1;
    pressed_ = 0;
    int fx, fy, w, h;
    getRel(fx, fy, w, h);
    // Releasing outside cancels the click. The edges count as inside: with w = 80, x = 80 clicks
    // and 81 does not.
    if (x >= 0 && y >= 0 && x <= w && y <= h) Clicked();
    return 1;
}

int HighlightButton::mouseDouble(int, int) {
    // Otherwise the release that ends the double click would report another click.
    pressed_ = 0;
    if (VNotifier::instance()->isKeyDown(kVkShift)) return 1;
    // Set before the callback runs, so the callback can already collect it with TakeActivated.
    activated = 1;
    Clicked();
    return 1;
}

void HighlightButton::Clicked() {
    if (onClick_) onClick_(this);
}
