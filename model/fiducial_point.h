#pragma once

// The mark of one fiducial on one photograph: a photo point at the pixel
// where the user marked it, pointing at its fiducial. A mark with a fiducial
// is in that fiducial's list of marks; every live mark is on a registry that
// the consistency check walks.

#include "model/photo_point.h"
#include "model/live_registry.h"

class Fiducial;

class FiducialPoint : public PhotoPoint {
    VANTREL_CLASS(FiducialPoint)
  public:
    FiducialPoint();
    // The photo-point copy (position and photograph), no fiducial.
    FiducialPoint(const FiducialPoint& other);
    // A mark of the fiducial (which takes it into its list) at the position.
    FiducialPoint(const Point2DRandom& position, Fiducial* fiducial, ChangeAgent* agent);
    // Leaves its fiducial's list and the registry.
    ~FiducialPoint() override;

    // PhotoPoint::SetPosition, then the photograph recomputes its transform.
    void SetPosition(const Point2DRandom& position) override;
    // Stores the fiducial (its list is not touched), then NotifyPhotograph.
    void SetFiducial(Fiducial* fiducial);
    Fiducial* GetFiducial() const { return fiducial; }
    // The photograph's fiducial transform is no longer valid.
    void NotifyPhotograph();

    static void AllFiducialPoints(VOrdCollect& out);
    // The live marks, in creation order.
    static const LiveRegistry& Registry();
    // Where it stands on that registry.
    const RegistrySlot& RegistryPlace() const { return registryPlace; }

    // The mark's check (repair 0) or repair (nonzero). deleteMe asks the
    // caller to delete the mark; a mark to be deleted is first taken out of
    // its photograph's collection without recording, so that it is deleted
    // once, by the caller.
    int CheckIntegrity(Project* project, VOrdCollect* messages, int repair, int& deleteMe);

    int Free();

    using PhotoPoint::getFrom;
    // Version 1.1: the photo point's record, then the fiducial's.
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    RegistrySlot registryPlace;
    Fiducial* fiducial = nullptr;
};

VANTREL_CLASS_RECORD(FiducialPoint);
