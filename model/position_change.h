#pragma once

// The undo record of a position with its variances and fixed flags (object
// points, photo points, restriction planes; a photo point leaves z unused).

#include "services/change_record.h"
#include "numerics/point_3d_random.h"

class PositionChange : public ChangeRecord {
    VANTREL_CLASS(PositionChange)
  public:
    PositionChange() = default;
    PositionChange(const Point3DRandom& position, VObject* client, UndoMethod undo,
                   ReleaseMethod release, MergeMethod merge)
        : ChangeRecord(client, undo, release, merge), position_(position) {}
    template <class C>
    PositionChange(const Point3DRandom& position, C* client, void (C::*undo)(ChangeRecord*),
                   void (C::*release)(ChangeRecord*), int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), position_(position) {}

    const Point3DRandom& GetPosition() const { return position_; }

  private:
    Point3DRandom position_;
};

VANTREL_CLASS_RECORD(PositionChange);
