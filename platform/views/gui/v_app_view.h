#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/views/gui/v_window.h"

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
    // Status line: the bottom bar's when the program gave one, else a
    // line of the frame's own, made when a text is first shown.
    void showStatus(const std::string& text);
    void clearStatus();
    std::string statusText() const;

    // Bars along the top (a tool ribbon) and the bottom (the program's
    // status line) of the client area, children of this view placed by
    // their owner: an MDI client ends between them, so that no child window
    // is hidden under a bar. The bottom bar shows the status texts through
    // showText when given, and the frame then shows no line of its own.
    // Null gives the edge back; a bar that is deleted gives it back too.
    void setTopBar(VWindow* bar);
    void setBottomBar(VWindow* bar, std::function<void(const std::string&)> showText = {});
    VWindow* topBar() const;
    VWindow* bottomBar() const;
    // Places the MDI client between the bars again (after a bar was shown,
    // hidden or given another height).
    void layoutClient();

    // Shows the window maximised; its normal size (the size it takes when
    // restored) stays what it was.
    void showMaximized();
    bool isMaximized() const;
    // The size the window takes when it is restored.
    void getNormalSize(int& w, int& h) const;

    int close() override;
    // An MDI frame's client area shows the face where no bar or MDI client
    // covers it.
    int erase() override;

  protected:
    struct ClientIsMdi {};
    VAppView(const VFrame& frame, ClientIsMdi);

  private:
    void build(const VFrame& frame, bool mdi);
    std::unique_ptr<VMenuBar> menuBar_;
    std::string statusText_;
};

VANTREL_CLASS_RECORD(VAppView);
