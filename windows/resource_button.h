#pragma once

#include <functional>
#include <memory>

#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_control.h"

// A tool button painted from three bitmap resources (released, pressed,
// disabled). Momentary (the default) it shows the pressed bitmap while held
// and acts on release; as a toggle each press flips it and acts at once. It
// reports the mouse entering and leaving it to a status callback.
class ResourceButton : public VControl {
    VANTREL_CLASS(ResourceButton)

  public:
    // Released, pressed and disabled bitmap names; the disabled one may be
    // null (the button then has no disabled look).
    using NameTable = const char* const[3];

    ResourceButton();
    ResourceButton(const char* const names[3], const VFrame& frame, VWindow* parent);
    ~ResourceButton() override;

    template <class C>
    void SetCallback(C* client, void (C::*op)(ResourceButton*)) {
        action_ = client && op ? std::function<void(ResourceButton*)>(
                                     [client, op](ResourceButton* b) { (client->*op)(b); })
                               : nullptr;
    }
    template <class C>
    void SetStatusCallback(C* client, void (C::*op)(ResourceButton*, int)) {
        status_ = client && op
                      ? std::function<void(ResourceButton*, int)>(
                            [client, op](ResourceButton* b, int e) { (client->*op)(b, e); })
                      : nullptr;
    }

    void SetEnabled(int flag);
    void ShowReleased();
    void ShowPressed();
    int IsPressed() const { return current_ && current_ == pressed_.get() ? 1 : 0; }
    int IsEnabled() const { return disabled_ ? 0 : 1; }
    void SetMomentary(int flag) { momentary_ = flag; }
    int IsMomentary() const { return momentary_; }
    // The bitmap shown now (for tests and owners that draw it elsewhere).
    const VBitMap* CurrentBitmap() const { return current_; }

    int paint() override;
    int mouseDown(int x, int y) override;
    int mouseUp(int x, int y) override;
    int mouseEnter(int buttonDown) override;
    int mouseExit(int buttonDown) override;

  protected:
    // Within the button's rectangle, its right and bottom edges included.
    bool Hit(int x, int y) const;
    void CallAction();
    void CallStatus(int entered);
    void MakeCurrent(const VBitMap* bitmap);
    const VBitMap* Released() const { return released_.get(); }
    const VBitMap* Pressed() const { return pressed_.get(); }

  private:
    int momentary_ = 1;
    const VBitMap* current_ = nullptr;
    std::unique_ptr<VBitMap> disabledBitmap_;
    std::unique_ptr<VBitMap> pressed_;
    std::unique_ptr<VBitMap> released_;
    std::function<void(ResourceButton*, int)> status_;
    int disabled_ = 0;
    std::function<void(ResourceButton*)> action_;
};

VANTREL_CLASS_RECORD(ResourceButton);
