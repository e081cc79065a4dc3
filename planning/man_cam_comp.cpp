/*
 * Ties five thumb wheels and a lock box to one camera. Values flow from the camera to the wheels
 * in SetCamera and RefreshFocalLength, which hold the updating flag so that wheel callbacks are
 * ignored meanwhile. User changes flow the other way, through Step while a wheel turns and Done
 * when it is finished, and both hand the value to the ManualEdits owner; the panel never writes to
 * the camera itself. The step sizes come from preferences, scaled to the values shown.
 */
#include "planning/man_cam_comp.h"

#include <cmath>

#include "model/camera.h"
#include "numerics/point_2d_random.h"
#include "numerics/random_variable.h"
#include "planning/manual_edits.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_text_box.h"
#include "resources/resource_ids.h"
#include "services/preferences.h"
#include "windows/thumb_wheel.h"

VANTREL_DEFINE_CLASS(ManCamComp, OruDialog)

namespace {
constexpr int kTextItems[8] = {17, 16, 15, 14, 13, 9, 7, 6};
constexpr const char* kFocalKey = "FocalLenPerCentSnap";
constexpr const char* kPrincipalKey = "PrincipalPerCentSnap";
constexpr const char* kFormatKey = "FormatPerCentSnap";

std::unique_ptr<ThumbWheel> MakeWheel(int item, VDialog* dialog, int withMinimum) {
    auto wheel = std::make_unique<ThumbWheel>(item, dialog, 2, 0.1, 0.5, 1.0);
    // The principal point wheels go without this minimum, since their values may be zero or
    // negative.
    if (withMinimum) wheel->SetMinimum(0.5);
    // An arrow's release finishes the edit as typing does.
    wheel->SuppressReleaseCallback(0);
    return wheel;
}

// A whole number a hair below an integer still counts as that integer.
double Cut(double v) {
    // Repeated scaling by 10 can leave 2.9999999999999996 where 3 is meant, and a bare trunc would
    // make that 2. The allowance grows with the value once it passes 1.
    return std::trunc(v + 1e-9 * std::fmax(1.0, std::fabs(v)));
}
}  // namespace

ManCamComp::ManCamComp() = default;

ManCamComp::ManCamComp(VWindow* parent, ManualEdits* edits, Camera* cam)
    : OruDialog("ManCamComp", parent), owner(edits) {
    for (int i = 0; i < 8; ++i) texts[i] = std::make_unique<VTextBox>(kTextItems[i], this);
    lockBox = std::make_unique<VCheckBox>(ids::kManScaleLock, this);
    principalY = MakeWheel(ids::kManPrincipalY, this, 0);
    principalX = MakeWheel(ids::kManPrincipalX, this, 0);
    formatHeight = MakeWheel(ids::kManFormatHeight, this, 1);
    formatWidth = MakeWheel(ids::kManFormatWidth, this, 1);
    focalLength = MakeWheel(ids::kManFocalLength, this, 1);
    for (ThumbWheel* w : {focalLength.get(), principalX.get(), principalY.get(), formatWidth.get(),
                          formatHeight.get()})
        w->SetCallbacks([this, w] { Step(w); }, [this, w] { Done(w); });
    lockBox->uponClick(this, &ManCamComp::LockClicked);
    // Comes after the wheels are made, because loading a camera writes to all five.
    SetCamera(cam);
    SetShades(202, 1);
    ApplyBackground();
}

ManCamComp::~ManCamComp() = default;

// Scales the value to one leading digit, cuts the rest and scales back. 23.7 is divided twice to
// 0.237, cut from 2.37 to 2 and multiplied once to 20; 0.0237 is multiplied twice to 2.37, cut to
// 2 and divided twice to 0.02.
double ManCamComp::RoundToOneDigit(double s) {
    // Zero, negative and infinite values would never leave the loops below, so they are returned
    // unchanged, as is NaN.
    if (!(s > 0.0) || !std::isfinite(s)) return s;
    int n = 0;
    if (s > 1.0) {
        // A power of ten stops at exactly 1: 100 gives n = 2, then 10 after the cut, then 100
        // again.
        while (s > 1.0) {
            s /= 10.0;
            ++n;
        }
        s = Cut(s * 10.0);
        for (int i = 1; i < n; ++i) s *= 10.0;
        return s;
    }
    while (s < 1.0) {
        s *= 10.0;
        ++n;
    }
    s = Cut(s);
    for (int i = 0; i < n; ++i) s /= 10.0;
    return s;
}

void ManCamComp::SetPerCentSnap(ThumbWheel& wheel, const char* key, double value) {
    // Written as a negation so that NaN is turned away too.
    if (!(value > 1e-10)) return;
    const double fraction = Preferences::Global().GetReal(key, 0.0003, "Inverse");
    // With the default fraction a value of 50 gives 0.015, rounded to 0.01, so the increment
    // becomes 0.1.
    const double s = RoundToOneDigit(fraction * value);
    // A fraction of 0 or less would give no step at all.
    if (!(s > 0.0)) return;
    wheel.SetIncrement(10.0 * s);
    wheel.SetResolution(s);
}

// The setting is used as it stands, without rounding; zero or less leaves the wheel's steps alone.
void ManCamComp::SetFixedSnap(ThumbWheel& wheel, const char* key) {
    const double s = Preferences::Global().GetReal(key, 0.01, "Inverse");
    if (!(s > 0.0)) return;
    wheel.SetIncrement(10.0 * s);
    wheel.SetResolution(s);
}

// The step is taken from base, which may differ from the value shown. A principal point can be
// zero and would then give no step, so its wheels use the format size: 36 gives 0.0108, rounded to
// 0.01.
void ManCamComp::Reload(ThumbWheel& wheel, double value, const char* key, double base) {
    wheel.SetValue(value, 0);
    SetPerCentSnap(wheel, key, base);
}

void ManCamComp::SetCamera(Camera* cam) {
    camera = cam;
    // Without a camera the wheels keep their last values; Step and Done then do nothing.
    if (!camera) return;
    updating = 1;
    RandomVariable f;
    Point2DRandom format, principal;
    camera->GetFocalLength(f, 1);
    camera->GetFormatSize(format, 1);
    camera->GetPrincipalPoint(principal, 1);
    Reload(*focalLength, f.Value(), kFocalKey, f.Value());
    Reload(*principalX, principal.x().Value(), kPrincipalKey, format.x().Value());
    Reload(*principalY, principal.y().Value(), kPrincipalKey, format.y().Value());
    Reload(*formatWidth, format.x().Value(), kFormatKey, format.x().Value());
    Reload(*formatHeight, format.y().Value(), kFormatKey, format.y().Value());
    updating = 0;
}

// Reloads this one wheel and leaves the other four alone. Its step is worked out afresh, which
// replaces a factor set by ScaleSteps.
void ManCamComp::RefreshFocalLength() {
    if (!camera) return;
    updating = 1;
    RandomVariable f;
    camera->GetFocalLength(f, 1);
    Reload(*focalLength, f.Value(), kFocalKey, f.Value());
    focalLength->invalidate();
    updating = 0;
}

// Factors build up on the current steps, so a factor is undone by calling again with its
// reciprocal.
void ManCamComp::ScaleSteps(double factor) {
    for (ThumbWheel* w : {focalLength.get(), principalX.get(), principalY.get(), formatWidth.get(),
                          formatHeight.get()}) {
        w->SetIncrement(w->GetIncrement() * factor);
        w->SetResolution(w->GetResolution() * factor);
    }
}

void ManCamComp::Enable(int on) {
    if (on)
        lockBox->enable();
    else
        lockBox->disable();
    for (ThumbWheel* w : {focalLength.get(), principalX.get(), principalY.get(), formatWidth.get(),
                          formatHeight.get()}) {
        if (on)
            w->Enable();
        else
            w->Disable();
    }
}

// Does nothing when the box is already clear, so the owner is told only of a real change.
void ManCamComp::ClearLock() {
    if (!lockBox->isChecked()) return;
    lockBox->check(false);
    if (owner) owner->SetScaleLock(0);
}

void ManCamComp::LockClicked() {
    if (owner) owner->SetScaleLock(lockBox->isChecked() ? 1 : 0);
}

// Reads the model's value behind a wheel. The camera must be set, which Step checks first; a wheel
// that matches none of the tests is taken as the format height.
double ManCamComp::Current(const ThumbWheel* wheel) const {
    RandomVariable f;
    Point2DRandom format, principal;
    camera->GetFocalLength(f, 1);
    camera->GetFormatSize(format, 1);
    camera->GetPrincipalPoint(principal, 1);
    if (wheel == focalLength.get()) return f.Value();
    if (wheel == principalX.get()) return principal.x().Value();
    if (wheel == principalY.get()) return principal.y().Value();
    if (wheel == formatWidth.get()) return format.x().Value();
    return format.y().Value();
}

void ManCamComp::Step(ThumbWheel* wheel) {
    if (updating || !camera || !owner) return;
    // With a resolution of 0.01 and a focal length of 50, a wheel at 50.005 is dropped and one at
    // 50.02 is passed on as an interim edit.
    const double v = wheel->GetValue();
    // Steps that stay within the resolution of the model's value are noise.
    if (std::fabs(Current(wheel) - v) > wheel->GetResolution()) Forward(wheel, v, 1);
}

// Has no threshold, so a last small move that Step held back still reaches the owner, now as a
// final edit.
void ManCamComp::Done(ThumbWheel* wheel) {
    if (updating || !camera || !owner) return;
    Forward(wheel, wheel->GetValue(), 0);
}

// The order of wheels mirrors Current; a new wheel needs a branch in both.
void ManCamComp::Forward(ThumbWheel* wheel, double value, int interim) {
    if (wheel == focalLength.get())
        owner->SetFocalLength(value, interim);
    else if (wheel == principalX.get())
        owner->SetPrincipalPointX(value, interim);
    else if (wheel == principalY.get())
        owner->SetPrincipalPointY(value, interim);
    else if (wheel == formatWidth.get())
        owner->SetFormatWidth(value, interim);
    else
        owner->SetFormatHeight(value, interim);
}
