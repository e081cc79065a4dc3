#pragma once

// The undo record of a camera station's geometry: target, twist, position
// and view direction, and also the angles with both validity flags, so that
// undoing an angle edit restores the station exactly whichever description
// was up to date.

#include "numerics/point_3d_double.h"
#include "model/saved_orientation.h"
#include "services/change_record.h"

class CameraStationChange : public ChangeRecord {
    VANTREL_CLASS(CameraStationChange)
  public:
    CameraStationChange() = default;
    CameraStationChange(const Point3DDouble& target, double twist, const Point3DRandom& position,
                        const Point3DDouble& viewDirection, VObject* client, UndoMethod undo,
                        ReleaseMethod release, MergeMethod merge)
        : ChangeRecord(client, undo, release, merge),
          target_(target),
          twist_(twist),
          position_(position),
          viewDirection_(viewDirection) {}
    template <class C>
    CameraStationChange(const Point3DDouble& target, double twist, const Point3DRandom& position,
                        const Point3DDouble& viewDirection, C* client,
                        void (C::*undo)(ChangeRecord*), void (C::*release)(ChangeRecord*),
                        int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge),
          target_(target),
          twist_(twist),
          position_(position),
          viewDirection_(viewDirection) {}

    const Point3DDouble& GetTarget() const { return target_; }
    double GetTwist() const { return twist_; }
    const Point3DRandom& GetPosition() const { return position_; }
    const Point3DDouble& GetViewDirection() const { return viewDirection_; }

    // The orientation before the edit, so that undo restores the angles'
    // variances and fixed flags and the valid description too.
    void SetOrientation(const SavedOrientation& o) {
        orientation_ = o;
        orientation_.saved = 1;
    }
    const SavedOrientation& GetOrientation() const { return orientation_; }

  private:
    Point3DDouble target_{0.0, 0.0, 0.0};
    double twist_ = 0.0;
    Point3DRandom position_;
    Point3DDouble viewDirection_{0.0, 0.0, 0.0};
    SavedOrientation orientation_;
};

VANTREL_CLASS_RECORD(CameraStationChange);
