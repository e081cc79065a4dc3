#pragma once

#include <string>

#include "platform/views/gui/v_window.h"

class VMdiAppView;
namespace vantrel::gui {
class FrameWatcher;
}

// An MDI child window of an MDI frame. Its minimum size is 64 by 64.
class VMdiView : public VWindow {
    VANTREL_CLASS(VMdiView)

  public:
    VMdiView() = default;
    // A child of the frame with a title; the icon is a resource name such
    // as "UI_PVIEW". The default frame lets the client place it.
    VMdiView(VMdiAppView* frameView, const std::string& title, const std::string& iconName = {},
             const VFrame& frame = VFrame());
    ~VMdiView() override;

    bool isMaximized() const;
    bool isIconic() const;
    void maximize();
    void restore();
    void minimize();

    // The child became the active one; other is the one that was active.
    virtual int mdiActivated(VMdiView* other) { return 0; }
    virtual int mdiDeactivated(VMdiView* other) { return 0; }
    // The user pressed on the window's frame (its title bar or a border).
    virtual int framePressed() { return 0; }
    // The window was just maximised or minimised.
    virtual int maximisedOrMinimised() { return 0; }
    // The window was just minimised, or brought back from being minimised.
    virtual int minimisedOrRestored() { return 0; }

  private:
    VMdiAppView* frameView_ = nullptr;
    // Not owned: the frame window owns it, and it is told when this goes.
    vantrel::gui::FrameWatcher* frameWatcher_ = nullptr;
};

VANTREL_CLASS_RECORD(VMdiView);
