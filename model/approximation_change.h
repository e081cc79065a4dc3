#pragma once

// The undo record of a processed point's coordinates when a change of its
// marks drops them: the position with its variances and both flags, so that
// undo gives the point back its adjusted coordinates.

#include "numerics/point_3d_random.h"
#include "services/change_record.h"

class ApproximationChange : public ChangeRecord {
    VANTREL_CLASS(ApproximationChange)
  public:
    ApproximationChange() = default;
    template <class C>
    ApproximationChange(const Point3DRandom& position, int approximation, int processed, C* client,
                        void (C::*undo)(ChangeRecord*), void (C::*release)(ChangeRecord*),
                        int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge),
          position_(position),
          approximation_(approximation),
          processed_(processed) {}

    const Point3DRandom& GetPosition() const { return position_; }
    int GetApproximation() const { return approximation_; }
    int GetProcessed() const { return processed_; }

  private:
    Point3DRandom position_;
    int approximation_ = 0;
    int processed_ = 0;
};

VANTREL_CLASS_RECORD(ApproximationChange);
