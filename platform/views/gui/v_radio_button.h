#pragma once

#include <functional>
#include <string>

#include "platform/views/gui/v_control.h"

// One radio button. Buttons of a template group (from a WS_GROUP item to
// the next) exclude each other.
class VRadioButton : public VControl {
    VANTREL_CLASS(VRadioButton)

  public:
    VRadioButton() = default;
    VRadioButton(int id, VDialog* dialog);

    bool isChecked() const;
    void check(bool on);
    void uponClick(std::function<void()> f) { onClick_ = std::move(f); }
    int notify(int code) override;

  private:
    std::function<void()> onClick_;
};

VANTREL_CLASS_RECORD(VRadioButton);
