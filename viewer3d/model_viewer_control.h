#pragma once

#include <functional>
#include <memory>

#include "platform/views/gui/v_view.h"

class DragButton;
class RepeatingButton;
class ResourceButton;
class VBrush;

// The strip of navigation buttons in a model viewer's lower right corner:
// rotate, zoom and pan (drag buttons), reset and, for the project viewer's
// window, options. While a drag button is held the pointer is hidden and
// each movement reaches the client as a pixel delta. The pointer wraps
// inside the fixed screen rectangle (40..600, 40..440), so a drag goes on
// without end, and is put back where the drag began when the button is
// let go. Where the windowing system refuses to move the pointer, the strip
// follows a virtual pointer that moves as the real one does and wraps the
// same way.
class ModelViewerControl : public VView {
    VANTREL_CLASS(ModelViewerControl)

  public:
    static constexpr int kButtonSize = 30;
    static constexpr int kWrapLeft = 40, kWrapRight = 600, kWrapTop = 40, kWrapBottom = 440;

    ModelViewerControl();
    ModelViewerControl(VWindow* viewer, int viewerWidth, int viewerHeight, int buttonCount);
    ~ModelViewerControl() override;

    template <class C>
    void SetRotateCallback(C* client, void (C::*op)(int, int)) {
        rotate_ = Bind2(client, op);
    }
    template <class C>
    void SetZoomCallback(C* client, void (C::*op)(int, int)) {
        zoom_ = Bind2(client, op);
    }
    template <class C>
    void SetPanCallback(C* client, void (C::*op)(int, int)) {
        pan_ = Bind2(client, op);
    }
    template <class C>
    void SetResetCallback(C* client, void (C::*op)()) {
        reset_ = Bind0(client, op);
    }
    template <class C>
    void SetOptionsCallback(C* client, void (C::*op)()) {
        options_ = Bind0(client, op);
    }
    template <class C>
    void SetRedrawCallback(C* client, void (C::*op)()) {
        redraw_ = Bind0(client, op);
    }

    int IsDragging() const { return dragging; }
    int ButtonCount() const { return buttonCount; }
    virtual void CreateButtons();

    // The buttons, left to right (null when absent).
    ResourceButton* Button(int index) const;
    // The pointer after the last step, after wrapping.
    void LastPosition(int& x, int& y) const {
        x = lastX;
        y = lastY;
    }

  private:
    template <class C>
    static std::function<void(int, int)> Bind2(C* client, void (C::*op)(int, int)) {
        if (!client || !op) return nullptr;
        return [client, op](int dx, int dy) { (client->*op)(dx, dy); };
    }
    template <class C>
    static std::function<void()> Bind0(C* client, void (C::*op)()) {
        if (!client || !op) return nullptr;
        return [client, op] { (client->*op)(); };
    }

    void DragStart(DragButton* button);
    void RotateStart() { DragStart(rotateButton); }
    void ZoomStart() { DragStart(zoomButton); }
    void PanStart() { DragStart(panButton); }
    void DragEnd();
    void Step(const std::function<void(int, int)>& callback);
    void RotateStep(ResourceButton*) { Step(rotate_); }
    void ZoomStep(ResourceButton*) { Step(zoom_); }
    void PanStep(ResourceButton*) { Step(pan_); }
    void ResetPressed(ResourceButton*);
    void OptionsReleased();
    // A click on the reset button resets once, from the release.
    void ButtonReleased() { ResetPressed(nullptr); }

    std::unique_ptr<VBrush> background;
    int buttonCount = 0;
    std::function<void(int, int)> rotate_, zoom_, pan_;
    std::function<void()> reset_, options_, redraw_;
    int savedX = 0, savedY = 0;
    int lastX = 0, lastY = 0;
    // The button held and where the system's pointer was at the last step;
    // the strip's pointer moves as it does.
    DragButton* held = nullptr;
    int pointerX = 0, pointerY = 0;
    int dragging = 0;
    bool inOptions = false;
    DragButton* rotateButton = nullptr;
    DragButton* zoomButton = nullptr;
    DragButton* panButton = nullptr;
    RepeatingButton* resetButton = nullptr;
    RepeatingButton* optionsButton = nullptr;
};

VANTREL_CLASS_RECORD(ModelViewerControl);
