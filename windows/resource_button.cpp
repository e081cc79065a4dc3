/*
 * Shows one of up to three owned bitmaps and turns mouse events into callbacks. The non-owning
 * current_ points at the bitmap on show and doubles as the pressed state, which mouseUp tests
 * before acting. After construction it changes through MakeCurrent, which requests the repaint,
 * and paint needs it set.
 */
#include "windows/resource_button.h"

#include "platform/views/gui/v_port.h"
#include "services/assertion.h"

VANTREL_DEFINE_CLASS(ResourceButton, VControl)

ResourceButton::ResourceButton() = default;

ResourceButton::ResourceButton(const char* const names[3], const VFrame& frame, VWindow* parent)
    : VControl(frame, parent) {
    released_ = std::make_unique<VBitMap>(names[0] ? names[0] : "");
    pressed_ = std::make_unique<VBitMap>(names[1] ? names[1] : "");
    if (names[2]) disabledBitmap_ = std::make_unique<VBitMap>(names[2]);
    current_ = released_.get();
    invalidate();
}

ResourceButton::~ResourceButton() = default;

bool ResourceButton::Hit(int x, int y) const {
    int w = 0, h = 0;
    getClientSize(w, h);
    return !(x < 0 || y < 0 || x > w || y > h);
}

void ResourceButton::CallAction() {
    if (action_) action_(this);
}

void ResourceButton::CallStatus(int entered) {
    if (status_) status_(this, entered);
}

void ResourceButton::MakeCurrent(const VBitMap* bitmap) {
    if (current_ == bitmap) return;
    current_ = bitmap;
    invalidate();
}

int ResourceButton::paint() {
    VANTREL_ASSERT(current_);
    VPort port(this);
    if (!port.open()) return 1;
    if (!current_->isEmpty()) port.drawBitmap(*current_, 0, 0);
    port.close();
    return 1;
}

int ResourceButton::mouseDown(int x, int y) {
    if (!Hit(x, y)) return 0;
    if (disabled_) return 1;
    if (momentary_)
        MakeCurrent(pressed_.get());
    else
        MakeCurrent(current_ == released_.get() ? pressed_.get() : released_.get());
    // The bitmap has already flipped, so a toggle's callback reads the new state from IsPressed.
    if (!momentary_) CallAction();
    return 1;
}

int ResourceButton::mouseUp(int, int) {
    // After a drag off a momentary button the released bitmap is back, so a later release does
    // nothing here.
    if (current_ != pressed_.get()) return 0;
    if (momentary_ && !disabled_) {
        ShowReleased();
        CallAction();
    }
    return 1;
}

int ResourceButton::mouseExit(int) {
    // A press dragged off the button does not act.
    if (momentary_ && !disabled_) ShowReleased();
    CallStatus(0);
    return 1;
}

int ResourceButton::mouseEnter(int buttonDown) {
    CallStatus(1);
    return VControl::mouseEnter(buttonDown);
}

// Has no effect without a disabled bitmap. Enabling a disabled button shows the released bitmap,
// even for a toggle that was pressed before; an already enabled one keeps its look.
void ResourceButton::SetEnabled(int flag) {
    if (!disabledBitmap_) return;
    if (flag == 0)
        MakeCurrent(disabledBitmap_.get());
    else if (disabled_)
        MakeCurrent(released_.get());
    disabled_ = flag == 0 ? 1 : 0;
    invalidate();
}

// On a disabled button this restores the disabled bitmap, which ShowPressed may have replaced.
void ResourceButton::ShowReleased() {
    if (!disabled_)
        MakeCurrent(released_.get());
    else if (current_ != disabledBitmap_.get())
        SetEnabled(0);
}

void ResourceButton::ShowPressed() {
    MakeCurrent(pressed_.get());
}
