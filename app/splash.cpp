/*
 * Builds the start-up box, centres it and takes it through one timer and two clicks. Clicks on the
 * pictures are handed to the box, so one handler serves both. The clicked flag tells the first
 * click, which turns the modeless box modal, from the second, which ends the modal run.
 */
#include "app/splash.h"

#include "app/about_dlg.h"

#include <algorithm>

#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_bit_map.h"
#include "windows/bit_map_view.h"

VANTREL_DEFINE_CLASS(Splash, OruDialog)

namespace {
// The pictures cover most of the box: a click on them is a click on it.
class SplashPicture : public BitMapView {
  public:
    SplashPicture(Splash* splash, int itemId, const char* name)
        : SplashPicture(splash, itemId, new VBitMap(name)) {}
    int mouseDown(int x, int y) override { return splash_->mouseDown(x, y); }

  private:
    SplashPicture(Splash* splash, int itemId, VBitMap* bitmap)
        : BitMapView(AboutDlg::BitmapFrame(splash, itemId, *bitmap), splash, bitmap, nullptr),
          splash_(splash) {}
    Splash* splash_;
};
}  // namespace

Splash::Splash(VWindow* parent, TimerStart start, TimerStop stop)
    : OruDialog("SPLASH", parent), startTimer(std::move(start)), stopTimer(std::move(stop)) {
    // The default stop is set only together with the default start; a start given alone leaves
    // stopTimer empty, which StopTimer() skips.
    if (!startTimer) {
        startTimer = [this](int ms, std::function<void()> expired) {
            timer.setCallback(std::move(expired));
            return timer.start(ms, false);
        };
        stopTimer = [this] { timer.stop(); };
    }
    ApplyBackground();
    SetShades(200, 1);
    new SplashPicture(this, 10, "UB_Vantrel");
    new SplashPicture(this, 11, "UB_Company");
    // Centred on the screen, whatever the main window's state.
    int sw = 0, sh = 0, x = 0, y = 0, w = 0, h = 0;
    VNotifier::instance()->screenSize(sw, sh);
    getRel(x, y, w, h);
    move(std::max(0, (sw - w) / 2), std::max(0, (sh - h) / 2));
    // Without a timer nothing would hide the box by itself, so it is then not shown.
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
    // Set before runModal(), because the second click arrives while that call is still running and
    // must find the flag.
    clicked = 1;
    runModal();
    return 1;
}
