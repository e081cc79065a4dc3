#pragma once

#include <functional>
#include <string>

#include "platform/views/gui/v_control.h"

// A check box. The click callback runs when the user changes it, not when
// the program sets it.
class VCheckBox : public VControl {
    VANTREL_CLASS(VCheckBox)

  public:
    VCheckBox() = default;
    VCheckBox(int id, VDialog* dialog);
    VCheckBox(const VFrame& frame, VWindow* parent, const std::string& text, int id = 0);

    bool isChecked() const;
    void check(bool on);

    template <class C>
    void uponClick(C* client, void (C::*op)()) {
        onClick_ = [client, op] { (client->*op)(); };
    }
    void uponClick(std::function<void()> f) { onClick_ = std::move(f); }
    int notify(int code) override;

  private:
    void connect();
    std::function<void()> onClick_;
};

VANTREL_CLASS_RECORD(VCheckBox);
