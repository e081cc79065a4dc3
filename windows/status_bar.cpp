/*
 * Keeps a one-line bar at the bottom of its parent and draws into it. A contents object supplies
 * texts and calls ContentsChanged when they change, while a frame text, as long as it is not
 * empty, is drawn instead of them. Erasing lays down the ground and bevel, and painting adds the
 * texts. A stopwatch shared by the whole program belongs to one bar at a time, which draws it at
 * the right end on each tick and repaint.
 */
#include "windows/status_bar.h"

#include <cstdio>

#include "platform/views/gui/v_app_view.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_timer.h"
#include "services/preferences.h"
#include "windows/status_contents.h"

VANTREL_DEFINE_CLASS(StatusBar, VView)

namespace {

const VColor kLightGrey(192, 192, 192);
const VColor kDarkGrey(127, 127, 127);
const VColor kWhite(255, 255, 255);
const VColor kBlack(0, 0, 0);

// One stopwatch for the whole program, bound to the bar that started it.
struct Stopwatch {
    // Null when no stopwatch runs; StartStopwatch and StopwatchInterval test it.
    std::unique_ptr<VTimer> timer;
    StatusBar* owner = nullptr;
    int interval = 0;
    float seconds = 0;
    int ticks = 0;
    std::string text;
};

Stopwatch& stopwatch() {
    static Stopwatch s;
    return s;
}

}  // namespace

StatusBar::StatusBar() = default;

StatusBar::StatusBar(VWindow* parent) : VView(VFrame(0, 0, 1, kHeight), parent) {
    int w = 0, h = 0;
    parent->getClientSize(w, h);
    moveResize(0, h - kHeight, w, kHeight);
    show();
    // The frame's one status line: its MDI client ends above the bar and its
    // status texts (a ribbon button's help) are shown here.
    if (parent->isA(&VAppViewCls))
        static_cast<VAppView*>(parent)->setBottomBar(
            this, [this](const std::string& text) { ShowFrameText(text); });
    StartStopwatch();
}

StatusBar::~StatusBar() {
    // The contents may outlive the bar, so their callbacks into it are dropped.
    if (contents_) contents_->ClearListener();
    Stopwatch& s = stopwatch();
    // The timer calls into this bar and must stop with it; a bar that is not the owner leaves it
    // running.
    if (s.owner == this) {
        // A later bar starts it again.
        s.timer.reset();
        s.owner = nullptr;
        s.interval = 0;
        s.ticks = 0;
    }
}

void StatusBar::StartStopwatch() {
    Stopwatch& s = stopwatch();
    if (s.timer) return;
    // A missing setting reads as -1 and, like 0, means no stopwatch.
    int interval = Preferences::Global().GetInt("StatusBarTimer", -1, "General");
    if (interval < 1) return;
    s.interval = interval;
    s.seconds = float(interval / 1000.0);
    s.ticks = 0;
    s.owner = this;
    s.timer = std::make_unique<VTimer>(this, &StatusBar::Tick);
    // A failed start is undone, as a timer left here would keep a later bar from trying again.
    if (!s.timer->start(interval, true)) {
        s.timer.reset();
        s.owner = nullptr;
        s.interval = 0;
    }
}

void StatusBar::Tick() {
    Stopwatch& s = stopwatch();
    ++s.ticks;
    char text[32];
    // Elapsed time is the count of ticks times the interval, not a clock reading: 3 ticks of 50 ms
    // give 0.15, padded to 7 characters.
    std::snprintf(text, sizeof text, "%7.2f", static_cast<float>(s.ticks) * s.seconds);
    s.text = text;
    int w = 0, h = 0;
    getClientSize(w, h);
    VPort port(this);
    if (!port.open()) return;
    // Clears the old text first; the box ends at w - 50 + 39 = w - 11, inside the bevel.
    const VRect box = VRect::fromSize(w - 50, 3, 39, h - 6);
    port.fillRect(box, kLightGrey);
    port.frameRect(box, VPen(kLightGrey));
    port.setFont(font_);
    port.textOut(w - 50, 4, s.text);
    port.close();
}

int StatusBar::StopwatchInterval() {
    return stopwatch().timer ? stopwatch().interval : 0;
}
int StatusBar::StopwatchTicks() {
    return stopwatch().ticks;
}
const std::string& StatusBar::StopwatchText() {
    return stopwatch().text;
}

void StatusBar::ParentResized() {
    VWindow* parent = getParent();
    if (!parent) return;
    int w = 0, h = 0;
    parent->getClientSize(w, h);
    moveResize(0, h - kHeight, w, kHeight);
    invalidate();
    if (contents_) {
        // Only after the move, because the contents may place texts by the bar's new width.
        contents_->BuildTexts();
        ContentsChanged();
    }
}

void StatusBar::SetContents(StatusContents* contents) {
    // Otherwise the old contents would still redraw this bar and, when destroyed, clear the
    // pointer to the new ones.
    if (contents_ && contents_ != contents) contents_->ClearListener();
    contents_ = contents;
    if (contents_) {
        contents_->SetListener(this, &StatusBar::ContentsChanged);
        contents_->SetForgetCallback([this] { contents_ = nullptr; });
    }
    invalidate();
}

void StatusBar::ContentsChanged() {
    // A change made while a frame text is shown is not drawn now; clearing the frame text repaints
    // the bar with the contents.
    if (!getParent() || !contents_ || !frameText_.empty()) return;
    int w = 0, h = 0;
    getClientSize(w, h);
    VPort port(this);
    if (port.open()) {
        port.fillRect(VRect(11, 3, w - 11, h - 3), kLightGrey);
        port.close();
    }
    DrawTexts();
}

int StatusBar::erase() {
    int w = 0, h = 0;
    getClientSize(w, h);
    VPort port(this);
    if (!port.open()) return 0;
    port.fillRect(VRect(0, 0, w, h), kLightGrey);
    const VRect inner(10, 2, w - 10, h - 2);
    port.fillRect(inner, kLightGrey);
    // One pixel wide from (10, 2), which is why texts are clipped to a rectangle starting at (11,
    // 3).
    port.bevel(inner, kDarkGrey, kWhite, 1);
    port.setPen(VPen(kBlack));
    port.line(0, 0, w, 0);
    port.close();
    return 1;
}

int StatusBar::paint() {
    DrawTexts();
    Stopwatch& s = stopwatch();
    if (s.owner == this && !s.text.empty()) {
        int w = 0, h = 0;
        getClientSize(w, h);
        VPort port(this);
        if (port.open()) {
            port.setFont(font_);
            port.textOut(w - 50, 4, s.text);
            port.close();
        }
    }
    return 1;
}

void StatusBar::ShowFrameText(const std::string& text) {
    if (text == frameText_) return;
    frameText_ = text;
    invalidate();
}

void StatusBar::DrawTexts() {
    if (!getParent()) return;
    if (!frameText_.empty()) {
        // A frame text stands in for the contents while it is shown.
        int w = 0, h = 0;
        getClientSize(w, h);
        VPort port(this);
        if (!port.open()) return;
        port.setFont(font_);
        port.setClip(VRect(11, 3, w - 11, h - 3));
        port.textOut(kFrameTextPosition, 4, frameText_);
        port.removeClip();
        port.close();
        return;
    }
    if (!contents_) return;
    int w = 0, h = 0;
    getClientSize(w, h);
    try {
        VPort port(this);
        if (!port.open()) return;
        port.setFont(font_);
        port.setClip(VRect(11, 3, w - 11, h - 3));
        // GetTexts may run a subclass's BuildTexts, whose exceptions the handler below must catch.
        for (const StatusContents::Text& t : contents_->GetTexts())
            port.textOut(t.position, 4, t.text.str());
        port.removeClip();
        port.close();
    } catch (...) {
        // A broken contents object shows an empty status line.
    }
}
