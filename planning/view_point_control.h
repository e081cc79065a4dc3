#pragma once

#include <functional>

#include "platform/views/gui/v_view.h"

class PositionalButton;
class RepeatingButton;
class ResourceButton;

// A small panel of five buttons in the lower right corner of a layout view
// that steers its view point: four arrows that repeat while held and a
// centre button that is dragged. It only reports the buttons' actions; the
// view that owns it decides what they do.
class ViewPointControl : public VView {
    VANTREL_CLASS(ViewPointControl)

  public:
    ViewPointControl() = default;
    // 50 by 50 pixels in the parent's lower right corner.
    ViewPointControl(VWindow* parent, int parentWidth, int parentHeight);
    // In the frame, without buttons yet.
    ViewPointControl(VWindow* parent, const VFrame& frame);
    ~ViewPointControl() override;

    // Called on the press, every repeat and the release of that arrow.
    template <class C>
    void SetUpCallback(C* client, void (C::*op)()) {
        up = Bind(client, op);
    }
    template <class C>
    void SetDownCallback(C* client, void (C::*op)()) {
        down = Bind(client, op);
    }
    template <class C>
    void SetLeftCallback(C* client, void (C::*op)()) {
        left = Bind(client, op);
    }
    template <class C>
    void SetRightCallback(C* client, void (C::*op)()) {
        right = Bind(client, op);
    }
    // Called with the mouse's movement in screen pixels since the last call
    // while the centre button is held.
    template <class C>
    void SetDragCallback(C* client, void (C::*op)(int, int)) {
        drag = client && op ? std::function<void(int, int)>(
                                  [client, op](int dx, int dy) { (client->*op)(dx, dy); })
                            : nullptr;
    }

    PositionalButton* CentreButton() const { return centreButton; }
    RepeatingButton* UpButton() const { return upButton; }
    RepeatingButton* DownButton() const { return downButton; }
    RepeatingButton* LeftButton() const { return leftButton; }
    RepeatingButton* RightButton() const { return rightButton; }

  protected:
    struct Layout {
        int size;
        const char* names[5][2];  // up, right, down, left, centre
    };
    virtual void CreateButtons();
    void CreateButtons(const Layout& layout);
    void ConnectButtons();

    template <class C>
    static std::function<void()> Bind(C* client, void (C::*op)()) {
        return client && op ? std::function<void()>([client, op] { (client->*op)(); }) : nullptr;
    }

  private:
    void ArrowAction(ResourceButton* button);
    void UpRelease() { Fire(up); }
    void DownRelease() { Fire(down); }
    void LeftRelease() { Fire(left); }
    void RightRelease() { Fire(right); }
    static void Fire(const std::function<void()>& callback) {
        if (callback) callback();
    }
    void CentrePressed();
    void CentreReleased();
    void CentreMoved(ResourceButton* button);

    std::function<void(int, int)> drag;
    std::function<void()> right, left, down, up;
    int lastCursorY = 0;
    int lastCursorX = 0;
    PositionalButton* centreButton = nullptr;
    RepeatingButton* rightButton = nullptr;
    RepeatingButton* leftButton = nullptr;
    RepeatingButton* upButton = nullptr;
    RepeatingButton* downButton = nullptr;
};

VANTREL_CLASS_RECORD(ViewPointControl);
