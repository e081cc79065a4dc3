/*
 * Places a square panel in the parent's lower right corner, hands the base class the pictures of
 * five buttons and, on request, adds a sixth button for options. A click on that one goes to
 * OptionsClicked, which runs the callback given to SetOptionsCallback and does nothing while none
 * is set.
 */
#include "planning/expanded_view_point_control.h"

#include "windows/resource_button.h"

VANTREL_DEFINE_CLASS(ExpandedViewPointControl, ViewPointControl)

namespace {
constexpr int kPanelSize = 56;
constexpr int kButtonSize = 18;
}  // namespace

ExpandedViewPointControl::ExpandedViewPointControl(VWindow* parent, int parentWidth,
                                                   int parentHeight, int withOptions)
    : ViewPointControl(parent, VFrame(parentWidth - kPanelSize, parentHeight - kPanelSize,
                                      kPanelSize, kPanelSize)) {
    ConnectButtons();
    if (withOptions) {
        static const char* const kNames[3] = {"UB_VPOptOut", "UB_VPOptIn", nullptr};
        // Both offsets are 2 * 18 = 36, so the button ends at 54 and 2 pixels of the 56-pixel
        // panel stay free beyond it.
        optionsButton = new ResourceButton(
            kNames, VFrame(2 * kButtonSize, 2 * kButtonSize, kButtonSize, kButtonSize), this);
        optionsButton->SetCallback(this, &ExpandedViewPointControl::OptionsClicked);
    }
    bringToTop();
}

void ExpandedViewPointControl::CreateButtons() {
    static const Layout kLayout{kButtonSize,
                                {{"UB_VPUpOut", "UB_VPUpIn"},
                                 {"UB_VPRtOut", "UB_VPRtIn"},
                                 {"UB_VPDnOut", "UB_VPDnIn"},
                                 {"UB_VPLfOut", "UB_VPLfIn"},
                                 {"UB_VPCtOut", "UB_VPCtIn"}}};
    ViewPointControl::CreateButtons(kLayout);
}
