#include "windows/xq_mdi_view.h"

#include <algorithm>

#include "platform/views/gui/v_mdi_app_view.h"

VANTREL_DEFINE_ABSTRACT_CLASS(XqMdiView, VMdiView)

XqMdiView::XqMdiView() = default;

XqMdiView::XqMdiView(int, const char* iconName, VMdiAppView* parent, const char* title)
    : VMdiView(parent, title ? title : "", iconName ? iconName : "") {}

XqMdiView::XqMdiView(const char* iconName, const VFrame& frame, VMdiAppView* parent, int,
                     const char* title)
    : VMdiView(parent, title ? title : "", iconName ? iconName : "", frame) {}

XqMdiView::~XqMdiView() = default;

int XqMdiView::NotifyActivation(VWindow*, int viewMode) {
    if (activated_) activated_(this, viewMode);
    RefreshUI();
    return 1;
}

int XqMdiView::mdiActivated(VMdiView* other) {
    XqMdiView* previous =
        other && other->isA(&XqMdiViewCls) ? static_cast<XqMdiView*>(other) : nullptr;
    return ChildActivated(previous);
}

void XqMdiView::NotifyClosed() {
    if (close_) close_(this);
}

void XqMdiView::RequestActivation() {
    if (request_) request_(this);
}

void XqMdiView::RequestSuspendUpdates() {
    if (suspend_) suspend_();
}

void XqMdiView::RequestResumeUpdates() {
    if (resume_) resume_();
}

void XqMdiView::MoveTo(int x, int y) {
    if (isMaximized()) restore();
    move(x, y);
}

void XqMdiView::MoveTo(const VRect& frame) {
    if (isMaximized()) restore();
    moveResize(frame.left, frame.top, frame.width(), frame.height());
}

int XqMdiView::resized(int w, int h) {
    VMdiView::resized(w, h);
    if (!isIconic()) {
        // A child kind may ask for more than the frame's own minimum.
        int minW = kMinimumSize, minH = kMinimumSize;
        GetMinimumSize(minW, minH);
        if (w < minW || h < minH) {
            // The minimum is of the client area; the frame around it adds
            // its own width and height.
            int x = 0, y = 0, outerW = 0, outerH = 0;
            getRel(x, y, outerW, outerH);
            resize(std::max(w, minW) + std::max(outerW - w, 0),
                   std::max(h, minH) + std::max(outerH - h, 0));
            return 1;
        }
    }
    NotifyActivation(nullptr, GetViewMode());
    return 1;
}

// The main view hears of the window's minimising and return as of an
// activation, so that its commands go and come back with it.
int XqMdiView::minimisedOrRestored() {
    NotifyActivation(nullptr, GetViewMode());
    return 1;
}

int XqMdiView::moved(int x, int y) {
    VMdiView::moved(x, y);
    if (isIconic() && activated_) activated_(nullptr, GetViewMode());
    return 1;
}
