/*
 * Builds the status text of a fiducial point and keeps it current by observing that point.
 * SetFiducialPoint registers the observer and invalidates; Rebuild clears the old text and formats
 * the fiducial's name and the mark's position anew.
 */
#include "marking/fiducial_point_status_bar.h"

#include <cstdio>

#include "model/fiducial.h"
#include "model/fiducial_point.h"
#include "numerics/point_2d_random.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/registered_object.h"

VANTREL_DEFINE_UNSTORED_CLASS(FiducialPointStatusBar, StatusContents)

FiducialPointStatusBar::FiducialPointStatusBar(FiducialPoint* mark) {
    SetFiducialPoint(mark);
}

void FiducialPointStatusBar::SetFiducialPoint(FiducialPoint* mark) {
    fiducialPoint = mark;
    SetObserver(mark
                    ? new RegisteredObject(&mark->GetRegistration(), &StatusContents::ObjectChanged,
                                           static_cast<StatusContents*>(this))
                    : nullptr);
    Invalidate();
}

void FiducialPointStatusBar::Rebuild() {
    ClearTexts();
    // SetFiducialPoint accepts null, which leaves no observer, but a mark with a fiducial must be
    // set before the texts are rebuilt.
    VANTREL_ASSERT(fiducialPoint);
    Fiducial* fid = fiducialPoint->GetFiducial();
    VANTREL_ASSERT(fid);
    Point2DRandom at;
    fiducialPoint->GetPosition(at);
    char text[300];
    std::snprintf(text, sizeof text, win32::loadString(ids::kFiducialStatus).c_str(),
                  fid->GetName().gs(), at.x().getValue(), at.y().getValue());
    AddText(text, kPosition);
    SetBuilt();
}
