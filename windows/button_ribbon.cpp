/*
 * Runs a row of buttons in which some form groups with one member down at a time. SetupButtons
 * creates them, and a button's position in the names table is the index used by the groups table,
 * the handler and the public calls. Clicks arrive in Clicked, which settles the group before
 * telling the handler; hover events go through Status to the application view's status line.
 */
#include "windows/button_ribbon.h"

#include "platform/views/gui/v_app_view.h"
#include "platform/views/gui/v_notifier.h"
#include "windows/resource_button.h"

VANTREL_DEFINE_CLASS(ButtonRibbon, VControl)

ButtonRibbon::ButtonRibbon() = default;

ButtonRibbon::ButtonRibbon(const VFrame& frame, VWindow* parent) : VControl(frame, parent) {
    brush_ = std::make_unique<VBrush>(VColor::standard(kColorLightGray));
    setBackground(brush_.get());
    int x = 0, y = 0, w = 0, h = 0;
    getRel(x, y, w, h);
    height_ = h;
    // The main window's tool bar: its MDI client starts below the ribbon.
    if (parent && parent->isA(&VAppViewCls)) static_cast<VAppView*>(parent)->setTopBar(this);
    invalidate();
}

ButtonRibbon::~ButtonRibbon() {
    // The buttons are child windows too: deleting one takes it off the
    // child list.
    for (int i = buttons_.count() - 1; i >= 0; --i) delete ButtonAt(i);
    buttons_.removeAll();
    // The brush is destroyed after this body, before the base class, which must not keep a pointer
    // to it.
    setBackground(nullptr);
}

ResourceButton* ButtonRibbon::ButtonAt(int index) const {
    if (index < 0 || index >= buttons_.count()) return nullptr;
    VObject* o = buttons_.idAt(index);
    return o && o->isA(&ResourceButtonCls) ? static_cast<ResourceButton*>(o) : nullptr;
}

void ButtonRibbon::SetupButtons(VWindow* sizeWindow,
                                std::function<void(int, ResourceButton*)> handler,
                                const char* const names[][3], const int gaps[], const int widths[],
                                const int groups[]) {
    handler_ = std::move(handler);
    // Only the pointer is kept, so the table must outlive the ribbon.
    groups_ = groups;
    int refW = 0, refH = 0;
    if (sizeWindow)
        sizeWindow->getClientSize(refW, refH);
    else
        VNotifier::instance()->screenSize(refW, refH);
    int x = 0, y = 0, w = 0, h = 0;
    frame().toPixels(refW, refH, x, y, w, h);
    const int H = h - 2;
    // With h = 30, H is 28: default buttons are 26 wide and start 27 apart, leaving one pixel
    // between them. The step ignores widths, so a wider button needs a larger gap after it.
    const int pitch = H - 1;
    for (int i = 0; names && names[i][0]; ++i) {
        x += gaps ? gaps[i] : 0;
        auto* b =
            new ResourceButton(names[i], VFrame(x, 1, widths ? widths[i] : H - 2, H - 2), this);
        b->SetCallback(this, &ButtonRibbon::Clicked);
        b->SetStatusCallback(this, &ButtonRibbon::Status);
        buttons_.add(b);
        x += pitch;
    }
}

// Groups are runs of indexes closed by -1, with a second -1 ending the table. In {0, 1, 2, -1, 5,
// 6, -1, -1}, index 6 is found at position 5 and the walk back returns 4; an ungrouped index gives
// -1.
int ButtonRibbon::GroupStart(int index) const {
    if (!groups_) return -1;
    int i = 0;
    for (;; ++i) {
        if (groups_[i] == -1 && groups_[i + 1] == -1) return -1;
        if (groups_[i] == index && index != -1) break;
    }
    while (i > 0 && groups_[i - 1] != -1) --i;
    return i;
}

void ButtonRibbon::ReleaseOthers(int index) {
    int start = GroupStart(index);
    if (start < 0) return;
    for (int i = start; groups_[i] != -1; ++i)
        if (groups_[i] != index)
            if (ResourceButton* b = ButtonAt(groups_[i])) b->ShowReleased();
}

void ButtonRibbon::Clicked(ResourceButton* button) {
    if (!button || !button->isA(&ResourceButtonCls)) return;
    int index = buttons_.indexOfSame(button);
    if (index < 0) return;
    if (!button->IsMomentary())
        ReleaseOthers(index);
    else
        button->ShowReleased();
    int start = GroupStart(index);
    if (!button->IsMomentary() && !button->IsPressed() && start >= 0) {
        // Clicking the pressed member of a group selects the group's first.
        int first = groups_[start];
        ResourceButton* firstButton = ButtonAt(first);
        if (firstButton) {
            firstButton->ShowPressed();
            // The handler gets the first member's index, not the clicked one: releasing 2 in group
            // 0, 1, 2 reports 0.
            if (handler_) handler_(first, firstButton);
        }
        return;
    }
    if (handler_) handler_(index, button);
}

void ButtonRibbon::Status(ResourceButton* button, int entered) {
    VWindow* parent = getParent();
    if (!parent || !parent->isA(&VAppViewCls) || !button || !button->isA(&ResourceButtonCls))
        return;
    auto* app = static_cast<VAppView*>(parent);
    if (entered) {
        if (!button->statusText().empty()) app->showStatus(button->statusText());
    } else {
        app->clearStatus();
    }
}

// Changes the display without calling the handler.
void ButtonRibbon::PressButton(int index) {
    ResourceButton* b = ButtonAt(index);
    if (!b || b->IsPressed()) return;
    b->ShowPressed();
    ReleaseOthers(index);
}

// Picks no replacement, so a group can end up with no member pressed.
void ButtonRibbon::ReleaseButton(int index) {
    ResourceButton* b = ButtonAt(index);
    if (b && b->IsPressed()) b->ShowReleased();
}

void ButtonRibbon::SetButtonState(int index, int enabled) {
    if (ResourceButton* b = ButtonAt(index)) b->SetEnabled(enabled);
}

int ButtonRibbon::GetButtonState(int index) const {
    ResourceButton* b = ButtonAt(index);
    return b ? b->IsEnabled() : 0;
}
