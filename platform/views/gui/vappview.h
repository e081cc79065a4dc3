#pragma once

#include <memory>
#include <string>

#include "platform/views/gui/vwindow.h"

class VMenuBar;

// A top-level application window with a menu bar, a client area the
// program draws into and a status line.
class VAppView : public VWindow {
    VANTREL_CLASS(VAppView)

  public:
    VAppView();
    // A window of the given client frame (the default frame lets the
    // windowing system choose).
    explicit VAppView(const VFrame& frame, int style = 0);
    ~VAppView() override;

    // The menu bar, created on first use.
    VMenuBar* menuBar();
    // Status line.
    void showStatus(const std::string& text);
    void clearStatus();
    std::string statusText() const;

    int close() override;

  protected:
    struct ClientIsMdi {};
    VAppView(const VFrame& frame, ClientIsMdi);

  private:
    void build(const VFrame& frame, bool mdi);
    std::unique_ptr<VMenuBar> menuBar_;
};

VANTREL_CLASS_RECORD(VAppView);
