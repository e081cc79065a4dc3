/*
 * Shows a camera station's twist and its distance from the target on two wheels and passes edits
 * to the ManualEdits owner. SetStation loads the wheels with the updating flag raised, so their
 * callbacks do not send the loaded values back as edits. While a wheel turns, the step handlers
 * send interim values; the done handlers send the final one. Distances are shown in the project's
 * unit but measured and handed over in metres. The check boxes and the camera button only report
 * their state to the owner.
 */
#include "planning/man_cs_comp.h"

#include <cmath>

#include "model/camera_station.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "planning/man_cam_comp.h"
#include "planning/manual_edits.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "windows/thumb_wheel.h"

VANTREL_DEFINE_CLASS(ManCSComp, OruDialog)

namespace {
constexpr int kTextItems[4] = {11, 4, 3, 2};
constexpr const char* kTiltKey = "TiltSnap";
constexpr const char* kDistanceKey = "DistancePerCentSnap";
}  // namespace

ManCSComp::ManCSComp() = default;

ManCSComp::ManCSComp(VWindow* parent, ManualEdits* edits, const Units& projectUnits,
                     CameraStation* cameraStation)
    : OruDialog("ManCSComp", parent), owner(edits) {
    fineBox = std::make_unique<VCheckBox>(ids::kManFineAdjust, this);
    unitsText = std::make_unique<VTextBox>(ids::kManUnits, this);
    for (int i = 0; i < 4; ++i) texts[i] = std::make_unique<VTextBox>(kTextItems[i], this);
    holdBox = std::make_unique<VCheckBox>(ids::kManHoldImage, this);
    distance = std::make_unique<ThumbWheel>(ids::kManDistance, this, 2, 0.1, 0.5, 1.0);
    tilt = std::make_unique<ThumbWheel>(ids::kManTilt, this, 2, 0.1, 0.5, 1.0);
    moveTogetherBox = std::make_unique<VCheckBox>(ids::kManMoveTogether, this);
    cameraButton = std::make_unique<VButton>(ids::kManCameraButton, this);
    // Only the distance has a lower limit; a tilt may be zero or negative.
    distance->SetMinimum(0.5);
    for (ThumbWheel* w : {distance.get(), tilt.get()}) w->SuppressReleaseCallback(0);
    tilt->SetCallbacks(this, &ManCSComp::TiltStep, &ManCSComp::TiltDone);
    distance->SetCallbacks(this, &ManCSComp::DistanceStep, &ManCSComp::DistanceDone);
    fineBox->uponClick([this] {
        if (owner) owner->SetFineAdjust(fineBox->isChecked() ? 1 : 0);
    });
    holdBox->uponClick([this] {
        if (owner) owner->SetHoldImage(holdBox->isChecked() ? 1 : 0);
    });
    moveTogetherBox->uponClick([this] {
        if (owner) owner->SetMoveTogether(moveTogetherBox->isChecked() ? 1 : 0);
    });
    cameraButton->uponClick(this, &ManCSComp::CameraClicked);
    SetShades(201, 1);
    ApplyBackground();
    // The units must be set before the station, whose distance is converted with them for display.
    SetUnits(projectUnits);
    SetStation(cameraStation);
}

ManCSComp::~ManCSComp() = default;

// Changes the conversion and the label only. The distance wheel keeps its number until SetStation
// is called again.
void ManCSComp::SetUnits(const Units& projectUnits) {
    units = projectUnits;
    VString abbreviation, fullName;
    units.GetNames(abbreviation, fullName);
    unitsText->setText(abbreviation.c_str());
}

// In metres. The station must be set; the callers check it first.
double ManCSComp::StationDistance() const {
    const Point3DRandom p = station->GetPosition();
    const Point3DDouble t = station->GetTarget();
    const double dx = p.x().Value() - t.x(), dy = p.y().Value() - t.y(), dz = p.z().Value() - t.z();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void ManCSComp::SetStation(CameraStation* cameraStation) {
    station = cameraStation;
    updating = 1;
    // Without a station both wheels show zero and the controls are switched off. Loading a station
    // later does not switch them on again; that takes a call to Enable.
    if (!station) {
        tilt->SetValue(0.0, 0);
        distance->SetValue(0.0, 0);
        Enable(0);
        updating = 0;
        return;
    }
    const int fine = fineBox->isChecked();
    tilt->SetValue(station->GetTwist(), 0);
    // Fine steps stay as they were scaled.
    if (!fine) ManCamComp::SetFixedSnap(*tilt, kTiltKey);
    tilt->invalidate();
    const double shown = units.FromMetres(StationDistance());
    distance->SetValue(shown, 0);
    // The snap follows the number shown, not the metres: 5 units with the default fraction give
    // 0.0015, rounded to a resolution of 0.001 and an increment of 0.01.
    if (!fine) ManCamComp::SetPerCentSnap(*distance, kDistanceKey, shown);
    distance->invalidate();
    updating = 0;
}

// Multiplies the current steps, and SetStation leaves them so while the fine box is checked.
void ManCSComp::ScaleSteps(double factor) {
    for (ThumbWheel* w : {tilt.get(), distance.get()}) {
        w->SetIncrement(w->GetIncrement() * factor);
        w->SetResolution(w->GetResolution() * factor);
    }
}

void ManCSComp::Enable(int on) {
    cameraButton->enable(on != 0);
    fineBox->enable(on != 0);
    holdBox->enable(on != 0);
    moveTogetherBox->enable(on != 0);
    for (ThumbWheel* w : {tilt.get(), distance.get()}) {
        if (on)
            w->Enable();
        else
            w->Disable();
    }
}

void ManCSComp::TiltStep() {
    if (updating || !station || !owner) return;
    const double v = tilt->GetValue();
    // Turns within one resolution of the station's twist are dropped, so the wheel's own rounding
    // does not cause an edit.
    if (std::fabs(station->GetTwist() - v) > tilt->GetResolution()) owner->SetTilt(v, 1);
}

// Sent without a threshold, so the final tilt arrives even when the last step was too small for
// TiltStep.
void ManCSComp::TiltDone() {
    if (updating || !station || !owner) return;
    owner->SetTilt(tilt->GetValue(), 0);
}

void ManCSComp::DistanceStep() {
    if (updating || !station || !owner) return;
    const double v = units.ToMetres(distance->GetValue());
    // The resolution is converted as well, so that both sides of the comparison are in metres: in
    // centimetres, a resolution of 0.1 becomes 0.001.
    const double resolution = units.ToMetres(distance->GetResolution());
    if (std::fabs(StationDistance() - v) > resolution) owner->SetDistance(v, 1);
}

// Final value in metres, again without a threshold.
void ManCSComp::DistanceDone() {
    if (updating || !station || !owner) return;
    owner->SetDistance(units.ToMetres(distance->GetValue()), 0);
}

void ManCSComp::CameraClicked() {
    // Flipped first, because the button's text names what the next click will do: once the panel
    // is shown it offers to hide it. No other method here changes this flag.
    cameraShown = !cameraShown;
    cameraButton->setText(
        win32::loadString(cameraShown ? ids::kCameraPanelHide : ids::kCameraPanelShow));
    if (owner) owner->ShowCameraPanel(cameraShown);
}
