/*
 * Builds the status line of one camera station and observes that station for changes. RebuildTexts
 * writes the distance to the target and the camera's name; SetStation and SetUnits call it after
 * storing their value. Watch ties the observer to the stored station, so it has to run after
 * cameraStation changes.
 */
#include "planning/camera_stn_status_bar.h"

#include <cmath>
#include <cstdio>

#include "model/camera.h"
#include "model/camera_station.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/registered_object.h"

VANTREL_DEFINE_CLASS(CameraStnStatusBar, StatusContents)

CameraStnStatusBar::CameraStnStatusBar() = default;

CameraStnStatusBar::CameraStnStatusBar(CameraStation* station, const Units& lengthUnits)
    : units(lengthUnits), cameraStation(station) {
    Watch();
}

// Hands SetObserver an observer on the station's registration that calls ObjectChanged, or null
// when there is no station.
void CameraStnStatusBar::Watch() {
    SetObserver(cameraStation ? new RegisteredObject(&cameraStation->GetRegistration(),
                                                     static_cast<StatusContents*>(this),
                                                     &StatusContents::ObjectChanged)
                              : nullptr);
}

void CameraStnStatusBar::SetStation(CameraStation* station) {
    cameraStation = station;
    RebuildTexts();
    Watch();
}

void CameraStnStatusBar::SetUnits(const Units& lengthUnits) {
    units = lengthUnits;
    RebuildTexts();
}

void CameraStnStatusBar::RebuildTexts() {
    ClearTexts();
    int w = 0;
    GetWidth(w);
    if (!cameraStation) AssertionFailure("cameraStation", __FILE__, __LINE__);
    const Point3DRandom p = cameraStation->GetPosition();
    const Point3DDouble t = cameraStation->GetTarget();
    // Straight-line distance from station to target: differences of 3, 4 and 12 give 13, which
    // units.Format turns into text.
    const double dx = p.x().Value() - t.x(), dy = p.y().Value() - t.y(), dz = p.z().Value() - t.z();
    char text[512];
    std::snprintf(text, sizeof text, win32::loadString(ids::kStationDistance).c_str(),
                  units.Format(std::sqrt(dx * dx + dy * dy + dz * dz)).c_str());
    AddText(text, 13);
    const Camera* camera = cameraStation->GetCamera();
    std::snprintf(text, sizeof text, win32::loadString(ids::kStationCamera).c_str(),
                  camera ? camera->GetName().c_str() : "");
    // The camera's name starts at three eighths of the width plus 13: a width of 800 gives 313.
    AddText(text, 3 * w / 8 + 13);
    SetBuilt();
}
