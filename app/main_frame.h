#pragma once

#include "platform/views/gui/v_mdi_app_view.h"

class XqView;

// The main window: the MDI frame whose events go to the main view.
class MainFrame : public VMdiAppView {
    VANTREL_CLASS(MainFrame)

  public:
    MainFrame() = default;
    MainFrame(const VFrame& frame, XqView* view);

    // The close box and the system's end of session ask the main view,
    // which closes the project first; the window itself is deleted with the
    // main view.
    int close() override;
    int queryEnd() override;
    int resized(int w, int h) override;
    int menuSelected(const char* statusText) override;

  private:
    XqView* view_ = nullptr;
};

VANTREL_CLASS_RECORD(MainFrame);
