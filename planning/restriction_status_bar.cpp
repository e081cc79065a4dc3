/*
 * Keeps one line of status text in step with a restriction plane. A new plane or new units rebuild
 * the text at once, and an observer on the plane's registration reports later changes through
 * ObjectChanged.
 */
#include "planning/restriction_status_bar.h"

#include <cstdio>

#include "model/restriction_plane.h"
#include "numerics/point_3d_double.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/registered_object.h"

VANTREL_DEFINE_CLASS(RestrictionStatusBar, StatusContents)

RestrictionStatusBar::RestrictionStatusBar() = default;

RestrictionStatusBar::RestrictionStatusBar(RestrictionPlane* plane, const Units& lengthUnits)
    : units(lengthUnits), restriction(plane) {
    Watch();
}

void RestrictionStatusBar::Watch() {
    // The observer is bound to one plane's registration, so it has to be replaced whenever the
    // plane changes; with no plane it is cleared.
    SetObserver(restriction ? new RegisteredObject(restriction->GetRegistration(),
                                                   static_cast<StatusContents*>(this),
                                                   &StatusContents::ObjectChanged)
                            : nullptr);
}

void RestrictionStatusBar::SetRestriction(RestrictionPlane* plane) {
    restriction = plane;
    RebuildTexts();
    Watch();
}

void RestrictionStatusBar::SetUnits(const Units& lengthUnits) {
    units = lengthUnits;
    RebuildTexts();
}

void RestrictionStatusBar::RebuildTexts() {
    ClearTexts();
    if (!restriction) AssertionFailure("restriction", __FILE__, __LINE__);
    const Point3DDouble normal = restriction->GetNormal();
    const Point3DDouble point = restriction->GetPoint();
    // The planes are axis-aligned: the first axis the normal has.
    double depth = point.z();
    // The cast drops the fraction, so a component counts only from magnitude 1 up. Normal (0, -1,
    // 0) fails here, passes the y test and gives point.y(); (0, 0, 1) fails both and keeps z.
    if (static_cast<int>(normal.x()) != 0)
        depth = point.x();
    else if (static_cast<int>(normal.y()) != 0)
        depth = point.y();
    // A plane of an empty layout lies at -0, which reads as "-0 m".
    depth += 0.0;
    char text[512];
    // The loaded string is the format itself and must hold exactly one %s.
    std::snprintf(text, sizeof text, win32::loadString(ids::kRestrictionDepth).c_str(),
                  units.Format(depth).c_str());
    AddText(text, 13);
    SetBuilt();
}
