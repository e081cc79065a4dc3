#pragma once

#include <functional>
#include <memory>

#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_control.h"
#include "platform/views/v_ord_collect.h"

class ResourceButton;

// The main window's tool bar: one row of bitmap buttons laid out from
// tables. Clicks call the client's handlers by button index; toggle buttons
// of a group act as radio buttons (a group never has no member pressed);
// the status text of the button under the mouse shows in the application
// view's status line.
class ButtonRibbon : public VControl {
    VANTREL_CLASS(ButtonRibbon)

  public:
    ButtonRibbon();
    ButtonRibbon(const VFrame& frame, VWindow* parent);
    ~ButtonRibbon() override;

    // names: three bitmap names per button, ended by an entry whose first
    // name is null. handlers, gaps and widths: one per button. groups:
    // groups of indexes each ended by -1, the table ended by a second -1
    // (null: no groups). The tables are kept, not copied.
    template <class C>
    void Setup(VWindow* sizeWindow, C* client, const char* const names[][3],
               void (C::*const handlers[])(ResourceButton*), const int gaps[], const int widths[],
               const int groups[]) {
        std::function<void(int, ResourceButton*)> call;
        if (client && handlers)
            call = [client, handlers](int i, ResourceButton* b) {
                if (handlers[i]) (client->*handlers[i])(b);
            };
        SetupButtons(sizeWindow, std::move(call), names, gaps, widths, groups);
    }

    // Shows the button pressed and releases the rest of its group; calls no
    // handler. FindButton is the application frame's name for it.
    void PressButton(int index);
    void FindButton(int index) { PressButton(index); }
    void ReleaseButton(int index);
    void SetButtonState(int index, int enabled);
    int GetButtonState(int index) const;
    VOrdCollect& GetButtons() { return buttons_; }
    int GetHeight() const { return height_; }
    ResourceButton* ButtonAt(int index) const;

  private:
    void SetupButtons(VWindow* sizeWindow, std::function<void(int, ResourceButton*)> handler,
                      const char* const names[][3], const int gaps[], const int widths[],
                      const int groups[]);
    void Clicked(ResourceButton* button);
    void Status(ResourceButton* button, int entered);
    // The index in the group table where the index's group starts; -1 when
    // it is in no group.
    int GroupStart(int index) const;
    void ReleaseOthers(int index);

    std::unique_ptr<VBrush> brush_;
    int height_ = 0;
    const int* groups_ = nullptr;
    std::function<void(int, ResourceButton*)> handler_;
    VOrdCollect buttons_;
};

VANTREL_CLASS_RECORD(ButtonRibbon);
