#pragma once

#include <functional>

#include "platform/views/gui/v_control.h"

// A scroll bar control: range, line and page steps, position, and a
// callback when the user moves it.
class VScrollBar : public VControl {
    VANTREL_CLASS(VScrollBar)

  public:
    VScrollBar() = default;
    VScrollBar(int id, VDialog* dialog);
    VScrollBar(const VFrame& frame, VWindow* parent, bool vertical = true, int id = 0);

    void setRange(int min, int max);
    void getRange(int& min, int& max) const;
    void setLineStep(int n);
    void setPageStep(int n);
    int pageStep() const;
    int position() const;
    void setPosition(int pos);

    template <class C>
    void uponChange(C* client, void (C::*op)()) {
        onChange_ = [client, op] { (client->*op)(); };
    }
    void uponChange(std::function<void()> f) { onChange_ = std::move(f); }
    int notify(int code) override;

  private:
    void connect();
    std::function<void()> onChange_;
};

VANTREL_CLASS_RECORD(VScrollBar);
