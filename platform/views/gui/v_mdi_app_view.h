#pragma once

#include <vector>

#include "platform/views/gui/v_app_view.h"

class VMdiView;

// The MDI frame: an application view whose client area holds MDI child
// windows (VMdiView).
class VMdiAppView : public VAppView {
    VANTREL_CLASS(VMdiAppView)

  public:
    VMdiAppView() = default;
    explicit VMdiAppView(const VFrame& frame);
    ~VMdiAppView() override;

    // The MDI client's rectangle in the frame's client area: the whole area
    // less the bars (VAppView::setTopBar, setBottomBar), until set.
    void getMdiClientRect(int& x, int& y, int& w, int& h) const;
    void setMdiClientRect(int x, int y, int w, int h);

    // The children in the client's order (creation order).
    std::vector<VMdiView*> mdiChildren() const;
    VMdiView* activeChild() const;
    void activate(VMdiView* child);
    // The shown child on top of the others; null when none is shown.
    VMdiView* topChild() const;
    // The height of a child window's caption bar, in pixels.
    int childCaptionHeight() const;
    // The size a child gets when nothing else sets it: a good part of a
    // client area of the given size.
    static void defaultChildSize(int clientWidth, int clientHeight, int& width, int& height);
    // Puts the children that are not minimised on the diagonal, each a
    // caption lower and further right than the one before, in the client's
    // order, all at the default child size; the row starts again at the
    // corner where the next one would leave the client area. The active
    // child stays active and on top.
    void cascade();
    void tile();
    // Lines the minimised children up along the bottom of the client area,
    // left to right in the client's order, row above row.
    void arrangeIcons();
    // The same by the name the main view's command uses.
    void ArrangeIcons() { arrangeIcons(); }

  private:
    friend class VMdiView;
    void childActivated(VMdiView* child);
    VMdiView* active_ = nullptr;
};

VANTREL_CLASS_RECORD(VMdiAppView);
