#pragma once

#include <functional>

#include "platform/views/gui/v_edit_line.h"

class RepeatingButton;
class ResourceButton;
class VDialog;

// A dialog's single-line edit field turned into a numeric field with two
// small arrows at its right edge. Holding an arrow steps the value (snapped
// to the resolution, within the limits); the field prints the value with a
// fixed number of decimals and tells its client after every step and when
// an edit is done. Typed text is held within the limits when it is
// committed (Enter, leaving the field, or Commit from the dialog's OK), so
// that a number can be typed digit by digit.
class ThumbWheel : public VEditLine {
    VANTREL_CLASS(ThumbWheel)

  public:
    static constexpr int kArrowWidth = 12;
    static constexpr int kArrowHeight = 10;

    ThumbWheel() = default;
    ThumbWheel(int item, VDialog* dialog, int decimals, double resolution, double increment,
               double initialValue);
    ~ThumbWheel() override;

    // The text as a number (0 for text that is no number); also stored.
    double GetValue();
    // Whether the field's text reads whole as a number.
    bool HoldsNumber();
    // With snap: truncated toward zero to the resolution, then limited.
    void SetValue(double value, int snap);
    void SetIncrement(double increment) { increment_ = increment; }
    double GetIncrement() const { return increment_; }
    // A resolution of 0 (or no number) is refused: the old one stays.
    ThumbWheel& SetResolution(double resolution);
    double GetResolution() const { return resolution_; }
    void SetMinimum(double minimum);
    void SetMaximum(double maximum);
    void SetAcceleration(int factor) { acceleration_ = float(factor); }
    template <class C>
    void SetCallbacks(C* client, void (C::*step)(), void (C::*done)()) {
        step_ =
            client && step ? std::function<void()>([client, step] { (client->*step)(); }) : nullptr;
        done_ =
            client && done ? std::function<void()>([client, done] { (client->*done)(); }) : nullptr;
    }
    void SetCallbacks(std::function<void()> step, std::function<void()> done) {
        step_ = std::move(step);
        done_ = std::move(done);
    }
    void SuppressReleaseCallback(int flag) { releaseDoneSuppressed_ = flag; }
    void Enable();
    void Disable();

    // Holds the typed value within the limits (rewriting the text when it
    // was outside); the dialog's OK handler calls it before reading.
    void Commit();

    // The arrow steps and releases (the arrows' callbacks).
    void UpStep() { Step(+1); }
    void DownStep() { Step(-1); }
    void UpRelease() { Release(+1); }
    void DownRelease() { Release(-1); }

    RepeatingButton* UpArrow() const { return up_; }
    RepeatingButton* DownArrow() const { return down_; }
    int StepCount() const { return stepCount_; }

    // The value snapped toward zero to the resolution (a quotient within
    // rounding error of a whole number counts as that number).
    static double Snap(double value, double resolution);

  private:
    void UpArrowAction(ResourceButton*) { Step(+1); }
    void DownArrowAction(ResourceButton*) { Step(-1); }
    void Step(int sign);
    void Release(int sign);
    void TextChanged();
    double Limited(double v) const;

    int decimals_ = 0;
    float acceleration_ = 5.0f;
    int stepCount_ = 0;
    int stepping_ = 0;
    std::function<void()> done_;
    int minimumEnabled_ = 0;
    int maximumEnabled_ = 0;
    double maximum_ = 0;
    double minimum_ = 0;
    std::function<void()> step_;
    int releaseDoneSuppressed_ = 1;
    double increment_ = 1;
    double resolution_ = 1;
    double value_ = 0;
    RepeatingButton* down_ = nullptr;
    RepeatingButton* up_ = nullptr;
};

VANTREL_CLASS_RECORD(ThumbWheel);
