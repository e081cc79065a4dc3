#pragma once

#include <functional>

#include "platform/views/gui/v_control.h"

// A tile that can be selected like a file in a file manager: it shows its
// selection as a coloured frame and remembers a double click until asked.
class HighlightButton : public VControl {
    VANTREL_CLASS(HighlightButton)

  public:
    HighlightButton();
    HighlightButton(const VFrame& frame, VWindow* parent, int style = 0);
    ~HighlightButton() override;

    virtual void DrawFrame();
    virtual void Select();
    virtual int IsSelected() const { return selected; }
    virtual void Deselect();
    void ToggleSelection();
    // 1 (and cleared) when the tile was double-clicked since the last call.
    int TakeActivated();

    // The click notification: called with the tile after every click.
    template <class C>
    void SetClickCallback(C* client, void (C::*op)(HighlightButton*)) {
        onClick_ = client && op ? std::function<void(HighlightButton*)>(
                                      [client, op](HighlightButton* b) { (client->*op)(b); })
                                : nullptr;
    }
    void SetClickCallback(std::function<void(HighlightButton*)> f) { onClick_ = std::move(f); }

    int erase() override;
    int paint() override;
    int mouseDown(int x, int y) override;
    int mouseUp(int x, int y) override;
    int mouseDouble(int x, int y) override;

  protected:
    // Runs the click callback.
    virtual void Clicked();
    void EraseBackground();

  private:
    int activated = 0;
    int selected = 0;
    int pressed_ = 0;
    std::function<void(HighlightButton*)> onClick_;
};

VANTREL_CLASS_RECORD(HighlightButton);
