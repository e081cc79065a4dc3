#pragma once

// The undo record of a camera station's geometry: target, twist, position
// and view direction, and also the angles with both validity flags, so that
// undoing an angle edit restores the station exactly whichever description
// was up to date.

#include "numerics/pnt3ddbl.h"
#include "numerics/pnt3drnd.h"
#include "services/chngrcrd.h"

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

    // The orientation angles and which description was valid.
    void SetAngles(const Point3DRandom& angles, int anglesValid, int vectorValid) {
        angles_ = angles;
        anglesValid_ = anglesValid;
        vectorValid_ = vectorValid;
        hasAngles_ = 1;
    }
    int HasAngles() const { return hasAngles_; }
    const Point3DRandom& GetAngles() const { return angles_; }
    int GetAnglesValid() const { return anglesValid_; }
    int GetVectorValid() const { return vectorValid_; }

  private:
    Point3DDouble target_{0.0, 0.0, 0.0};
    double twist_ = 0.0;
    Point3DRandom position_;
    Point3DDouble viewDirection_{0.0, 0.0, 0.0};
    Point3DRandom angles_;
    int anglesValid_ = 0;
    int vectorValid_ = 0;
    int hasAngles_ = 0;
};

VANTREL_CLASS_RECORD(CameraStationChange);
