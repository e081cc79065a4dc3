/*
 * Keeps a point on a facet, placed by a single mark. AddMark and SetSurfaceElement replace the
 * mark or the facet, recording the former one for undo when there is one and a change agent is
 * set. ComputeApproximation hands the usable mark and the facet to SurfaceDraw, which intersects
 * ray and plane. Undo and redo arrive through ApplyChange, which restores a mark list, a facet or
 * the placed flag. Two flags, one for computing and one for asking, stop calls that lead back to
 * the same point.
 */
#include "features/surface_point.h"

#include "features/marked_point.h"
#include "features/surface_draw.h"
#include "features/surface_element.h"
#include "model/archive_read.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/sel_association_change.h"
#include "model/surface_point_change.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/change_agent.h"

#include <vector>

VANTREL_DEFINE_CLASS(SurfacePoint, ObjectPoint)

// The undo record of a surface point's mark list, which a new mark replaced.
class MarkListChange : public ChangeRecord {
    VANTREL_CLASS(MarkListChange)
  public:
    MarkListChange() = default;
    MarkListChange(std::vector<VObject*> saved, SurfacePoint* client)
        : ChangeRecord(static_cast<ObjectPoint*>(client), &ObjectPoint::ApplyChange,
                       &ObjectPoint::ReleaseChange, &ObjectPoint::CanMergeChange),
          marks(std::move(saved)) {}
    const std::vector<VObject*>& GetMarks() const { return marks; }

  private:
    std::vector<VObject*> marks;
};

VANTREL_CLASS_RECORD(MarkListChange);
VANTREL_DEFINE_CLASS(MarkListChange, ChangeRecord)

SurfacePoint::SurfacePoint() = default;

SurfacePoint::SurfacePoint(ChangableCollection* owner, long pointId, ChangeAgent* agent)
    : ObjectPoint(owner, pointId, agent) {}

SurfacePoint::~SurfacePoint() {
    // During an archive discard the facet may already be gone, so its list is not touched.
    if (surfaceElement && !VArchiver::discarding()) surfaceElement->RemoveSurfacePoint(this);
}

bool SurfacePoint::IsReferenced() {
    return NumPhotographs(0) == 1;
}

void SurfacePoint::ApplyChange(ChangeRecord* record) {
    if (record->isA(MarkListChangeCls)) {
        // Redo gives back the list as it is now.
        std::vector<VObject*> now(markedPoints->begin(), markedPoints->end());
        // Recorded before the list is cleared: when undo replaces list B by A, this record holds
        // B, and applying it brings B back.
        if (changeAgent) changeAgent->Record(new MarkListChange(now, this));
        markedPoints->removeAll();
        for (VObject* m : static_cast<MarkListChange*>(record)->GetMarks()) markedPoints->add(m);
        ResetApproximation();
        return;
    }
    ObjectPoint::ApplyChange(record);
    if (record->isA(SELAssociationChangeCls))
        SetSurfaceElement(static_cast<SurfaceElement*>(
            static_cast<SELAssociationChange*>(record)->GetAssociation()));
    else if (record->isA(SurfacePointChangeCls))
        SetPlaced(static_cast<SurfacePointChange*>(record)->GetData() != nullptr ? 1 : 0);
}

void SurfacePoint::ComputeApproximation() {
    // Without a facet there is no plane to place the point on.
    if (!surfaceElement || !markedPoints || computing) return;
    // Clears the flag on each way out, early returns and exceptions included; a flag left set
    // would block later computations.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(computing);
    std::vector<VObject*> marks(markedPoints->begin(), markedPoints->end());
    MarkedPoint* usable = nullptr;
    int count = 0;
    for (VObject* m : marks) {
        auto* mark = static_cast<MarkedPoint*>(m);
        Photograph* photo = mark ? mark->GetPhotograph() : nullptr;
        if (!photo || photo->GetOrientationState() != 2 || !photo->GetCameraStation() ||
            !photo->GetCameraStation()->IsOriented() || !photo->GetCamera())
            continue;
        if (photo->GetCamera()->HasFiducials() && photo->FiducialMarkCount() < 2) continue;
        if (!mark->GetRayDirection()) continue;
        usable = mark;
        ++count;
    }
    // Exactly one usable mark is required: none gives no ray, and nothing here chooses between
    // two. On this and the other early returns the former position and approximation flag stay as
    // they were.
    if (count != 1) return;
    Point3DRandom placedAt;
    SurfaceDraw draw(usable, surfaceElement, &placedAt);
    if (!draw.Compute()) return;
    position = placedAt;
    approximation = 1;
}

// Losing the last mark takes the point off its facet and then out of its owner's collection, in
// that order, so the facet does not go on listing a point that has left. An unknown mark changes
// nothing.
void SurfacePoint::RemoveMark(MarkedPoint* mark) {
    if (!markedPoints || !markedPoints->removeSame(mark)) return;
    if (markedPoints->count() != 0) {
        MarksChanged();
        return;
    }
    if (surfaceElement) SetSurfaceElement(nullptr);
    LeaveOwnerCollection();
}

void SurfacePoint::AddMark(MarkedPoint* mark) {
    if (!markedPoints) markedPoints = new VOrdCollect;
    if (HasMark(mark)) return;
    std::vector<VObject*> earlier(markedPoints->begin(), markedPoints->end());
    if (!earlier.empty() && changeAgent) changeAgent->Record(new MarkListChange(earlier, this));
    // The new list stands before the old marks leave their photographs. If RemovePhotoPoint leads
    // back to RemoveMark, the old mark is no longer found and that call returns at once; with the
    // old list still in place it could empty the list and make the point leave its owner.
    markedPoints->removeAll();
    markedPoints->add(mark);
    // The replaced marks also leave their photographs, so that none keeps a
    // mark of a point that no longer has it.
    for (VObject* m : earlier) {
        auto* old = static_cast<MarkedPoint*>(m);
        if (old && old->GetPhotograph()) old->GetPhotograph()->RemovePhotoPoint(old);
    }
    MarksChanged();
}

// Tells whether a position can be expected, without computing one: a mark on a usable photograph
// and approximations at all three corners are enough. A corner may itself be a surface point whose
// facet leads back here; the repeated question then gets false.
bool SurfacePoint::HasApproximation(int requireOriented) {
    if (!surfaceElement || !markedPoints || asking) return false;
    bool marked = false;
    for (VObject* m : *markedPoints) {
        auto* mark = static_cast<MarkedPoint*>(m);
        Photograph* photo = mark ? mark->GetPhotograph() : nullptr;
        if (!photo || !photo->IsUsable()) continue;
        if (requireOriented && !photo->GetCameraStation()->IsOriented()) continue;
        marked = true;
        break;
    }
    if (!marked) return false;
    asking = true;
    bool corners = surfaceElement->AllCornersHaveApproximation();
    asking = false;
    return corners;
}

// FindIndex must not find this point in the facet, since the plane would then depend on the point
// placed on it. The old facet is recorded and left before the pointer changes, because both steps
// read it. Null just detaches the point.
void SurfacePoint::SetSurfaceElement(SurfaceElement* facet) {
    if (facet) {
        int dumInd = -1;
        VANTREL_ASSERT(facet->FindIndex(this, &dumInd) == false);
    }
    if (surfaceElement) {
        if (changeAgent)
            changeAgent->Record(new SELAssociationChange(
                surfaceElement, AsPoint(), &ObjectPoint::ApplyChange, &ObjectPoint::ReleaseChange,
                &ObjectPoint::CanMergeChange));
        surfaceElement->RemoveSurfacePoint(this);
    }
    surfaceElement = facet;
    if (facet) facet->AddSurfacePoint(this);
    ResetApproximation();
}

// RemoveSurfacePoint is not called, because the facet's destructor is walking its list at this
// time.
void SurfacePoint::ForgetSurfaceElement() {
    surfaceElement = nullptr;
    ResetApproximation();
}

// Changing 0 to 1 records a null word, which ApplyChange turns back into 0.
void SurfacePoint::SetPlaced(int flag) {
    // The record keeps the old flag as a null or non-null word.
    if (changeAgent)
        changeAgent->Record(
            new SurfacePointChange(placed ? this : nullptr, AsPoint(), &ObjectPoint::ApplyChange,
                                   &ObjectPoint::ReleaseChange, &ObjectPoint::CanMergeChange));
    placed = flag;
}

void SurfacePoint::putTo(VArchiver& archive) {
    archive << 1.0;
    ObjectPoint::putTo(archive);
    archive << placed;
    archive.putObject(surfaceElement);
}

// The facet pointer is set directly rather than through SetSurfaceElement, so reading records no
// change of facet and leaves the facet's list to SurfaceElement::getFrom.
void SurfacePoint::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &SurfacePointCls, 1.0, 1.0);
    ObjectPoint::getFrom(archive);
    archive >> placed;
    // A point whose facet was deleted is stored without one: it reads as a
    // point without a facet (and without an approximation).
    surfaceElement = ReadReference<SurfaceElement>(archive, SurfaceElementCls);
}
