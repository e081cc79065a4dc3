#pragma once

#include <functional>
#include <string>

#include "platform/views/gui/v_mdi_view.h"
#include "platform/views/gui/v_rect.h"

class VMdiAppView;

// The base of the program's MDI child windows (photographs, 3D viewers,
// the table viewer, the planner's views). A child tells its owner, the main
// view, when it is activated, asks to be activated, closes, and asks that
// redrawing of all children be suspended and resumed around bulk work; the
// owner suspends the child's own redrawing through SetUpdatesSuspended.
class XqMdiView : public VMdiView {
    VANTREL_CLASS(XqMdiView)

  public:
    // A coordinate the main view lays its windows out with.
    static constexpr int kLayoutCoordinate = 596;
    static constexpr int kMinimumSize = 64;

    XqMdiView();
    // With the library's default frame.
    XqMdiView(int style, const char* iconName, VMdiAppView* parent, const char* title);
    XqMdiView(const char* iconName, const VFrame& frame, VMdiAppView* parent, int style,
              const char* title);
    ~XqMdiView() override;

    // --- hooks of the child kinds, with their defaults
    // The child became the active one (other: the child that was active,
    // or null); child kinds report it with NotifyActivation.
    virtual int ChildActivated(XqMdiView*) { return 1; }
    // Brings the owner's menus and buttons up to date for this child.
    virtual void RefreshUI() = 0;
    virtual int HasContent() { return 0; }
    virtual void GetMinimumSize(int& width, int& height) {
        width = kMinimumSize;
        height = kMinimumSize;
    }
    virtual int GetViewMode() { return 0; }
    virtual void ZoomToFit() {}
    virtual void SetStatusCallback(int, int) {}
    virtual void SetUpdatesSuspended(int flag) { updatesSuspended_ = flag; }
    virtual void RealisePalette() {}
    virtual int NotifyActivation(VWindow* window, int viewMode);
    virtual void ClearSelection() {}
    virtual void SelectAll() {}
    virtual int ContainsScreenPoint(int x, int) { return x; }
    virtual void DeleteSelection() {}
    // The pane under a screen point that takes the keyboard mouse's
    // events; null when none is.
    virtual VWindow* PaneAtScreenPoint(int, int) { return nullptr; }

    int UpdatesSuspended() const { return updatesSuspended_; }

    template <class C>
    void SetCloseCallback(C* client, void (C::*op)(XqMdiView*)) {
        close_ =
            client && op
                ? std::function<void(XqMdiView*)>([client, op](XqMdiView* v) { (client->*op)(v); })
                : nullptr;
    }
    template <class C>
    void SetActivationCallbacks(C* client, void (C::*activated)(XqMdiView*, int),
                                void (C::*request)(XqMdiView*)) {
        activated_ =
            client && activated
                ? std::function<void(XqMdiView*, int)>(
                      [client, activated](XqMdiView* v, int m) { (client->*activated)(v, m); })
                : nullptr;
        request_ = client && request
                       ? std::function<void(XqMdiView*)>(
                             [client, request](XqMdiView* v) { (client->*request)(v); })
                       : nullptr;
    }
    template <class C>
    void SetSuspendCallback(C* client, void (C::*suspend)(), void (C::*resume)()) {
        suspend_ = client && suspend
                       ? std::function<void()>([client, suspend] { (client->*suspend)(); })
                       : nullptr;
        resume_ = client && resume
                      ? std::function<void()>([client, resume] { (client->*resume)(); })
                      : nullptr;
    }

    void NotifyClosed();
    void RequestActivation();
    void RequestSuspendUpdates();
    void RequestResumeUpdates();
    // Restores a maximised child, then moves its top-left corner to (x, y)
    // of the MDI client area, keeping its size.
    void MoveTo(int x, int y);
    // The same, then gives it the rectangle's size (tiling into cells).
    void MoveTo(const VRect& frame);

    int resized(int w, int h) override;
    int minimisedOrRestored() override;
    int moved(int x, int y) override;
    int mdiActivated(VMdiView* other) override;
    int mdiDeactivated(VMdiView*) override { return 1; }

  private:
    std::function<void(XqMdiView*)> close_;
    int updatesSuspended_ = 0;
    std::function<void()> resume_;
    std::function<void()> suspend_;
    std::function<void(XqMdiView*, int)> activated_;
    std::function<void(XqMdiView*)> request_;
};

VANTREL_CLASS_RECORD(XqMdiView);
