/*
 * Moves a plane's point under the control of its camera layout and keeps the move undoable.
 * SetPoint lets the layout constrain the point, records the old one if there is a change agent,
 * then stores the new one and announces it; undo goes back through SetPoint. The archive holds
 * only the version, point and normal, so loading does not restore the layout or the agent.
 */
#include "model/restriction_plane.h"

#include "model/camera_layout.h"
#include "model/position_change.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_archiver.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/change_agent.h"

VANTREL_DEFINE_CLASS(RestrictionPlane, VObject)

RestrictionPlane::RestrictionPlane() : point(0.0, 0.0, 0.0), normal(0.0, 0.0, 0.0) {}

RestrictionPlane::RestrictionPlane(const Point3DDouble& point, const Point3DDouble& normal,
                                   ChangeAgent* agent, CameraLayout* layout)
    : cameraLayout(layout), point(point), normal(normal), changeAgent(agent) {}

void RestrictionPlane::SetPoint(const Point3DDouble& newPoint) {
    VANTREL_ASSERT(cameraLayout);
    Point3DDouble p(newPoint);
    cameraLayout->ConstrainPlanePoint(p, this);
    if (changeAgent) {
        // The record must be built before point is overwritten, since it saves the value that undo
        // returns to.
        Point3DRandom saved(RandomVariable(point.x()), RandomVariable(point.y()),
                            RandomVariable(point.z()));
        changeAgent->Record(new PositionChange(saved, this, &RestrictionPlane::UndoPosition,
                                               &RestrictionPlane::ReleasePosition,
                                               &RestrictionPlane::MergePosition));
    }
    point = p;
    registration.Notify(this);
}

void RestrictionPlane::UndoPosition(ChangeRecord* record) {
    VANTREL_ASSERT(record->isA(PositionChangeCls));
    const Point3DRandom& saved = static_cast<PositionChange*>(record)->GetPosition();
    // Undo passes through the layout's constraint and notifies observers like any other move.
    SetPoint(Point3DDouble(saved.x().Value(), saved.y().Value(), saved.z().Value()));
}

void RestrictionPlane::ReleasePosition(ChangeRecord* /*record*/) {}

int RestrictionPlane::MergePosition(ChangeRecord* /*newRecord*/, ChangeRecord* pending) {
    // One action keeps the oldest point.
    return pending->isA(PositionChangeCls) ? 1 : 0;
}

void RestrictionPlane::putTo(VArchiver& archive) {
    archive.putDouble(kVersion);
    archive.putObject(&point);
    archive.putObject(&normal);
}

void RestrictionPlane::getFrom(VArchiver& archive) {
    // Reading has to follow the order of putTo: version, point, normal.
    CheckStoredVersion(archive, &RestrictionPlaneCls, 1.0, 1.0);
    archive.getObject(&point);
    archive.getObject(&normal);
}
