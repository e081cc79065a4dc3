#include "app/splash.h"

#include "app/aboutdlg.h"

VANTREL_DEFINE_CLASS(Splash, OruDialog)

Splash::Splash(VWindow* parent, TimerStart start, TimerStop stop)
    : OruDialog("SPLASH", parent), startTimer(std::move(start)), stopTimer(std::move(stop)) {
    if (!startTimer) {
        startTimer = [this](int ms, std::function<void()> expired) {
            timer.setCallback(std::move(expired));
            return timer.start(ms, false);
        };
        stopTimer = [this] { timer.stop(); };
    }
    ApplyBackground();
    SetShades(200, 1);
    AboutDlg::PlaceBitmap(this, 10, "UB_Vantrel");
    AboutDlg::PlaceBitmap(this, 11, "UB_Company");
    CenterOnParent();
    if (startTimer(kShowMilliseconds, [this] { TimerExpired(); })) showModeless();
}

void Splash::StopTimer() {
    if (stopTimer) stopTimer();
}

void Splash::TimerExpired() {
    StopTimer();
    hide();
}

int Splash::mouseDown(int, int) {
    if (clicked) {
        stop();
        return 1;
    }
    StopTimer();
    hide();
    clicked = 1;
    runModal();
    return 1;
}
