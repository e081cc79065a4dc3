/*
 * Shows one camera station and stores what the user changes in it. The constructor fills the
 * fields, turning metres into the project unit and radians into degrees, and keeps the resulting
 * texts in shown. Ok compares each field with its text there and converts back only those that
 * differ, so an untouched value keeps its full precision. It stores the description first, then
 * the position, then the angles; a field that does not parse ends it with the dialog open and the
 * earlier groups stored. A changed position or angle also makes the station oriented.
 */
#include "projectui/camera_station_info.h"

#include <cmath>
#include <cstdio>

#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_3d_random.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/registration.h"
#include "services/units.h"
#include "windows/short_path_string.h"

VANTREL_DEFINE_CLASS(CameraStationInfo, OruDialog)

namespace {
constexpr int kImagePathLength = 45;
// Radians in one degree: typed angles are multiplied by it, and stored ones divided by it for
// display.
constexpr double kDegree = M_PI / 180.0;
}  // namespace

// Outside 0.0001 .. 1000000 four decimals would lose the digits or grow long, so the short form is
// used: 0.00005 gives "5e-05", while 12.5 gives "12.5000". Zero is below the lower limit too and
// shows as "0"; the limits themselves still get four decimals.
std::string CameraStationInfo::FormatNumber(double value) {
    char text[64];
    const double a = std::fabs(value);
    std::snprintf(text, sizeof text, a < 0.0001 || a > 1000000.0 ? "%.5g" : "%.4f", value);
    return text;
}

CameraStationInfo::CameraStationInfo() = default;

CameraStationInfo::CameraStationInfo(VWindow* parent, CameraStation* station, Project* p)
    : OruDialog("CameraStationInfo", parent), project(p), cameraStation(station) {
    if (!project || !cameraStation)
        AssertionFailure("project && cameraStation", __FILE__, __LINE__);
    description = std::make_unique<VEditLine>(ids::kStationDescription, this);
    for (int i = 0; i < 3; ++i) {
        position[i] = std::make_unique<VEditLine>(ids::kStationX + i, this);
        angles[i] = std::make_unique<VEditLine>(ids::kStationOmega + i, this);
    }
    imageFile = std::make_unique<VTextBox>(120, this);
    oriented = std::make_unique<VTextBox>(131, this);
    unitText = std::make_unique<VTextBox>(809, this);
    okButton = std::make_unique<VButton>(ids::kStationOk, this);
    cancelButton = std::make_unique<VButton>(ids::kStationCancel, this);
    helpButton = std::make_unique<VButton>(104, this);
    okButton->uponClick(this, &CameraStationInfo::Ok);
    cancelButton->uponClick(this, &CameraStationInfo::Cancel);
    helpButton->uponClick(this, &CameraStationInfo::Help);
    setHelpContext(ids::kHelpCameraStation);

    Photograph* photo = cameraStation->GetPhotograph();
    // Only a photograph supplies a number for the title and a file name; without one the dialog
    // keeps its own title and the image field stays as it is.
    if (photo) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", photo->GetNumber());
        setTitle("Camera Station #" + std::string(number));
    }
    description->setText(cameraStation->GetDescription().str());
    oriented->setText(win32::loadString(cameraStation->IsOriented() ? ids::kYes : ids::kNo));
    if (photo) {
        VString shortened;
        ShortPathString(photo->GetFileName().c_str()).Shorten(shortened, kImagePathLength);
        imageFile->setText(shortened.str());
    }
    Units units = project->GetUnits();
    Point3DRandom pos = cameraStation->GetPosition();
    Point3DRandom ang = cameraStation->GetAngles();
    for (int i = 0; i < 3; ++i) {
        position[i]->setText(FormatNumber(units.FromMetres(pos(i + 1).Value())));
        angles[i]->setText(FormatNumber(ang(i + 1).Value() / kDegree));
    }
    VString abbreviation, name;
    units.GetNames(abbreviation, name);
    unitText->setText("(" + abbreviation.str() + ")");
    // Read back from the controls, not taken from the strings put in, so that a change a control
    // makes to its text is not mistaken for an edit. This has to follow the last setText and come
    // before runModal.
    shown[0] = description->getText();
    for (int i = 0; i < 3; ++i) {
        shown[1 + i] = position[i]->getText();
        shown[4 + i] = angles[i]->getText();
    }
    ApplyBackground();
    SetShades(200, 1);
    runModal();
}

CameraStationInfo::~CameraStationInfo() = default;

void CameraStationInfo::Ok() {
    if (description->getText() != shown[0]) {
        cameraStation->SetDescription(description->getText().c_str());
        // Brought up to date at once, because a bad number further down leaves the dialog open and
        // the next OK would store the same description again. The position texts are refreshed
        // below for the same reason.
        shown[0] = description->getText();
    }
    bool edited = false;
    bool positionEdited = false;
    for (int i = 0; i < 3; ++i) positionEdited |= position[i]->getText() != shown[1 + i];
    if (positionEdited) {
        Units units = project->GetUnits();
        // The new coordinates are collected in a local copy and stored together. If X parses and Y
        // does not, the station keeps its old position. Coordinates that were not edited stay at
        // the value read here.
        Point3DRandom pos = cameraStation->GetPosition();
        for (int i = 0; i < 3; ++i) {
            const std::string text = position[i]->getText();
            if (text == shown[1 + i]) continue;
            double metres = 0.0;
            if (!units.Parse(text.c_str(), metres)) {
                ShowStringMessage(units.IsValidLength(text.c_str()) ? ids::kBadNumber
                                                                    : ids::kBadUnit);
                return;
            }
            pos(i + 1).Value() = metres;
        }
        cameraStation->SetPosition(pos, 0);
        cameraStation->SetAngles(cameraStation->GetAngles());
        for (int i = 0; i < 3; ++i) shown[1 + i] = position[i]->getText();
        edited = true;
    }
    bool anglesEdited = false;
    for (int i = 0; i < 3; ++i) anglesEdited |= angles[i]->getText() != shown[4 + i];
    if (anglesEdited) {
        Point3DRandom ang = cameraStation->GetAngles();
        for (int i = 0; i < 3; ++i) {
            const std::string text = angles[i]->getText();
            if (text == shown[4 + i]) continue;
            double degrees = 0.0;
            char rest[11] = {};
            // The second item catches anything after the number, so only a result of exactly 1 is
            // accepted: "90" gives 1, "90 deg" gives 2 and an empty text gives EOF.
            if (std::sscanf(text.c_str(), "%lf %10s", &degrees, rest) != 1) {
                ShowStringMessage(ids::kBadNumber);
                return;
            }
            // The station holds radians, so 90 is stored as about 1.5708.
            ang(i + 1).Value() = degrees * kDegree;
        }
        cameraStation->SetAngles(ang);
        edited = true;
    }
    if (edited) {
        cameraStation->GetViewDirection();
        // Read before SetOriented, which would otherwise hide whether the state changes here.
        const int wasOriented = cameraStation->IsOriented();
        cameraStation->SetOriented(1);
        // The stores above notified while the station was not yet oriented:
        // its watchers (the 3D viewer's symbol) learn that it now is.
        if (!wasOriented) cameraStation->GetRegistration().Notify(cameraStation);
    }
    stop();
}

void CameraStationInfo::Cancel() {
    stop();
}

void CameraStationInfo::Help() {
    ShowHelpKey(ids::kHelpCameraStation);
}
