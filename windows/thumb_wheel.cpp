/*
 * Keeps a number in an edit field and steps it with two arrows. The text is the source of the
 * value: GetValue parses it anew at each call, and SetValue writes it back. Arrow repeats run
 * through Step, and the end of a press through Release, which makes the step itself if no repeat
 * came. Typed text passes through TextChanged unlimited and is held to the limits in Commit.
 */
#include "windows/thumb_wheel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_edit_done.h"
#include "windows/repeating_button.h"

VANTREL_DEFINE_CLASS(ThumbWheel, VEditLine)

namespace {
const char* const kUpNames[3] = {"UB_ThumbUpOut", "UB_ThumbUpIn", "UB_ThumbUpDis"};
const char* const kDownNames[3] = {"UB_ThumbDnOut", "UB_ThumbDnIn", "UB_ThumbDnDis"};
}  // namespace

ThumbWheel::ThumbWheel(int item, VDialog* dialog, int decimals, double resolution, double increment,
                       double initialValue)
    : VEditLine(item, dialog), decimals_(decimals) {
    int x = 0, y = 0, w = 0, h = 0;
    getRel(x, y, w, h);
    up_ = new RepeatingButton(kUpNames, VFrame(x + w - kArrowWidth, y, kArrowWidth, kArrowHeight),
                              dialog);
    down_ = new RepeatingButton(
        kDownNames, VFrame(x + w - kArrowWidth, y + h - kArrowHeight, kArrowWidth, kArrowHeight),
        dialog);
    // The arrows were placed from the full width; the field now gives up the strip they occupy.
    moveResize(x, y, w - kArrowWidth, h);
    SetResolution(resolution);
    increment_ = increment;
    // Set before uponChange is attached below, so the initial text does not count as an edit.
    SetValue(initialValue, 0);
    up_->SetCallback(this, &ThumbWheel::UpArrowAction);
    down_->SetCallback(this, &ThumbWheel::DownArrowAction);
    up_->SetReleaseCallback(this, &ThumbWheel::UpRelease);
    down_->SetReleaseCallback(this, &ThumbWheel::DownRelease);
    uponChange(this, &ThumbWheel::TextChanged);
    uponEditingDone(this, [this] { Commit(); });
}

ThumbWheel::~ThumbWheel() {
    // The arrows belong to the dialog and may outlive the field: they must
    // not call it any more. Arrows already gone are off the dialog's list.
    VWindow* dialog = getParent();
    if (!dialog) return;
    for (RepeatingButton* arrow : {up_, down_}) {
        const auto& kids = dialog->children();
        if (!arrow || std::find(kids.begin(), kids.end(), arrow) == kids.end()) continue;
        arrow->SetCallback<ThumbWheel>(nullptr, nullptr);
        arrow->SetReleaseCallback<ThumbWheel>(nullptr, nullptr);
    }
}

double ThumbWheel::GetValue() {
    const std::string text = getText();
    value_ = std::strtod(text.c_str(), nullptr);
    // Text such as "inf", "nan" or an overflowing number counts as 0.
    if (!std::isfinite(value_)) value_ = 0;
    return value_;
}

bool ThumbWheel::HoldsNumber() {
    const std::string text = getText();
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // No characters used means no number at all; what follows the number may be blanks alone, so
    // "12 " passes and "12x" fails.
    if (end == begin || !std::isfinite(v)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == '\0';
}

double ThumbWheel::Snap(double value, double resolution) {
    double q = value / resolution;
    double whole = std::round(q);
    // 0.7 / 0.1 is 6.999...: the grid point it stands for, not the one below.
    if (std::fabs(q - whole) <= 1e-9 * std::fmax(1.0, std::fabs(q))) return resolution * whole;
    // Dropping the fraction goes toward zero on both sides: 3.3 at 0.5 gives 3.0, and -2.7 at 1
    // gives -2.
    return resolution * std::trunc(q);
}

double ThumbWheel::Limited(double v) const {
    if (maximumEnabled_ && v > maximum_) return maximum_;
    if (minimumEnabled_ && v < minimum_) return minimum_;
    return v;
}

void ThumbWheel::SetValue(double v, int snap) {
    if (snap) {
        // Snapped first and limited after, so a limit off the grid can still be reached: with
        // resolution 0.5 and maximum 9.8, 10 becomes 9.8.
        v = Snap(v, resolution_);
        if (maximumEnabled_ && v > maximum_) v = maximum_;
        if (minimumEnabled_ && v < minimum_) v = minimum_;
    }
    value_ = v;
    char text[64];
    // The next GetValue reads this rounded text, so the decimals must be enough for the
    // resolution: with one decimal 0.04 prints as 0.0 and a step is lost.
    std::snprintf(text, sizeof text, "%.*f", decimals_ < 0 ? 0 : decimals_, v);
    setText(text);
}

ThumbWheel& ThumbWheel::SetResolution(double resolution) {
    // Snap divides by the resolution, so it must stay nonzero.
    if (resolution != 0 && std::isfinite(resolution)) resolution_ = resolution;
    return *this;
}

void ThumbWheel::SetMinimum(double minimum) {
    minimum_ = minimum;
    minimumEnabled_ = 1;
}

void ThumbWheel::SetMaximum(double maximum) {
    maximum_ = maximum;
    maximumEnabled_ = 1;
}

void ThumbWheel::Enable() {
    enable();
    // The arrows are null in a default-constructed wheel.
    if (up_) up_->SetEnabled(1);
    if (down_) down_->SetEnabled(1);
}

void ThumbWheel::Disable() {
    disable();
    if (up_) up_->SetEnabled(0);
    if (down_) down_->SetEnabled(0);
}

void ThumbWheel::Step(int sign) {
    double v = GetValue();
    ++stepCount_;
    // The count runs until Release: seven plain steps, then accelerated ones from the eighth.
    const double step = stepCount_ > 7 ? acceleration_ * increment_ : increment_;
    // Marks the text change as the wheel's own, so TextChanged does not report it as an edit.
    stepping_ = 1;
    SetValue(v + sign * step, 1);
    stepping_ = 0;
    if (step_) step_();
}

void ThumbWheel::Release(int sign) {
    if (stepCount_ == 0) {
        // Released before the first repeat: one plain step.
        double v = GetValue() + sign * increment_;
        stepping_ = 1;
        SetValue(v, 1);
        stepping_ = 0;
    }
    // The next press starts slowly again, and a short click is recognised by this 0.
    stepCount_ = 0;
    if (!releaseDoneSuppressed_ && done_) done_();
}

void ThumbWheel::TextChanged() {
    GetValue();
    if (!stepping_ && done_) done_();
}

void ThumbWheel::Commit() {
    double v = GetValue();
    double limited = Limited(v);
    // Text within the limits stays as typed, neither snapped nor reformatted.
    if (limited != v) SetValue(limited, 1);
}
