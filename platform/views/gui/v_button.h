#pragma once

#include <functional>
#include <string>

#include "platform/views/gui/v_control.h"

// A push button (or default push button). Pressing it calls the click
// callback; a double click calls the double-click callback.
class VButton : public VControl {
    VANTREL_CLASS(VButton)

  public:
    VButton() = default;
    VButton(int id, VDialog* dialog);
    VButton(const VFrame& frame, VWindow* parent, const std::string& text, int id = 0,
            bool isDefault = false);

    template <class C>
    void uponClick(C* client, void (C::*op)()) {
        onClick_ = [client, op] { (client->*op)(); };
    }
    void uponClick(std::function<void()> f) { onClick_ = std::move(f); }
    template <class C>
    void uponDouble(C* client, void (C::*op)()) {
        onDouble_ = [client, op] { (client->*op)(); };
    }
    // Presses the button as the user would (nothing when disabled).
    void press();

    int notify(int code) override;

  private:
    void connect();
    std::function<void()> onClick_;
    std::function<void()> onDouble_;
};

VANTREL_CLASS_RECORD(VButton);
