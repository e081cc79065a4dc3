#pragma once

#include <functional>

#include "planning/view_point_control.h"

// The larger view-point panel, 56 by 56 pixels, with an optional options
// button in its lower right corner.
class ExpandedViewPointControl : public ViewPointControl {
    VANTREL_CLASS(ExpandedViewPointControl)

  public:
    ExpandedViewPointControl() = default;
    ExpandedViewPointControl(VWindow* parent, int parentWidth, int parentHeight, int withOptions);

    template <class C>
    void SetOptionsCallback(C* client, void (C::*op)()) {
        options = Bind(client, op);
    }
    ResourceButton* OptionsButton() const { return optionsButton; }

  protected:
    void CreateButtons() override;

  private:
    void OptionsClicked(ResourceButton*) {
        if (options) options();
    }
    ResourceButton* optionsButton = nullptr;
    std::function<void()> options;
};

VANTREL_CLASS_RECORD(ExpandedViewPointControl);
