/*
 * Stores a pixel position and moves it in an undoable way. SetPosition records the old position
 * with the change agent, stores the new one and tells the observers; undo calls ApplyChange, which
 * goes through SetPosition again and so records the reverse step. Without an agent the same path
 * runs with nothing recorded.
 */
#include "model/photo_point.h"

#include "model/archive_read.h"
#include "model/photograph.h"
#include "model/position_change.h"
#include "services/check_version.h"
#include "services/change_agent.h"
#include "services/movement_reg_chng.h"

VANTREL_DEFINE_CLASS(PhotoPoint, VObject)

PhotoPoint::PhotoPoint() : position(RandomVariable(0.0), RandomVariable(0.0)) {}

PhotoPoint::PhotoPoint(const Point2DRandom& p, ChangeAgent* agent)
    : changeAgent(agent), position(p) {}

PhotoPoint::PhotoPoint(const PhotoPoint& other)
    : VObject(other), photograph(other.photograph), position(other.position) {}

PhotoPoint::~PhotoPoint() = default;

int PhotoPoint::Check(Project*, VOrdCollect*, int) {
    return 1;
}

void PhotoPoint::SetPhotograph(Photograph* p) {
    photograph = p;
}

void PhotoPoint::ApplyChange(ChangeRecord* record) {
    if (!record || !record->isA(PositionChangeCls)) return;
    const Point3DRandom& saved = static_cast<PositionChange*>(record)->GetPosition();
    SetPosition(Point2DRandom(saved.x(), saved.y()));
}

void PhotoPoint::SetPosition(const Point2DRandom& p) {
    // Must come first: the record takes its value from the member that the next line overwrites.
    RecordPositionChange();
    position = p;
    MovementRegChng notice;
    registration.NotifyChange(this, &notice);
}

void PhotoPoint::ReleaseChange(ChangeRecord*) {}

void PhotoPoint::RecordPositionChange() {
    if (!changeAgent) return;
    Point3DRandom saved(position.x(), position.y(), RandomVariable());
    changeAgent->Record(new PositionChange(saved, this, &PhotoPoint::ApplyChange,
                                           &PhotoPoint::ReleaseChange,
                                           &PhotoPoint::CanMergeChange));
}

int PhotoPoint::CanMergeChange(ChangeRecord* newRecord, ChangeRecord*) {
    return newRecord && newRecord->isA(PositionChangeCls) ? 1 : 0;
}

int PhotoPoint::Free() {
    delete this;
    return 1;
}

void PhotoPoint::putTo(VArchiver& archive) {
    archive.putDouble(1.2);
    archive.putPart(&position);
    archive.putObject(photograph);
}

void PhotoPoint::getFrom(VArchiver& archive) {
    double version = CheckStoredVersion(archive, &PhotoPointCls, 1.0, 1.2);
    // A position that cannot be read ends the method with the photograph pointer untouched.
    if (!ReadInto(archive, position)) return;
    // Records up to 1.1 hold no photograph, so the pointer stays null until SetPhotograph is
    // called.
    if (version > 1.1) photograph = ReadReference<Photograph>(archive, PhotographCls);
}
