#pragma once

#include "platform/views/gui/v_mdi_app_view.h"
#include "services/work_reporter.h"

class XqView;

// The main window: the MDI frame whose events go to the main view. It is
// also where the computing layers report their work (installed by AppMain):
// the busy cursor and the numbered messages, owned by this window.
class MainFrame : public VMdiAppView, public WorkReporter {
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
    // Enter, when no window or control below took it, clicks where the
    // keyboard's mouse cursor is.
    int key(int keyCode, char character) override;

    void BeginBusy() override;
    void EndBusy() override;
    void ShowMessage(int id) override;

  private:
    XqView* view_ = nullptr;
};

VANTREL_CLASS_RECORD(MainFrame);
