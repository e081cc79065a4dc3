/*
 * Carries a view direction through the undo machinery, together with the client and the undo,
 * release and merge methods passed on to ChangeRecord. The direction is fixed at construction,
 * while the angles and their validity flags are added by a separate call to SetAngles. Code that
 * reads the record back asks HasAngles first, because without that call the angles are only
 * defaults.
 */
#pragma once

// The undo record of a camera station's view direction.

#include "services/chngrcrd.h"
#include "numerics/pnt3ddbl.h"
#include "numerics/pnt3drnd.h"

class DirectionChange : public ChangeRecord {
    VANTREL_CLASS(DirectionChange)
  public:
    DirectionChange() = default;
    DirectionChange(const Point3DDouble& direction, VObject* client, UndoMethod undo,
                    ReleaseMethod release, MergeMethod merge)
        : ChangeRecord(client, undo, release, merge), direction_(direction) {}
    // Lets a client pass methods of its own class C; they go on to ChangeRecord unchanged.
    template <class C>
    DirectionChange(const Point3DDouble& direction, C* client, void (C::*undo)(ChangeRecord*),
                    void (C::*release)(ChangeRecord*),
                    int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), direction_(direction) {}

    const Point3DDouble& GetDirection() const { return direction_; }

    // The angles and validity flags before the edit, so that undo restores
    // the variances and fixed flags too.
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
    Point3DDouble direction_{0.0, 0.0, 0.0};
    Point3DRandom angles_;
    int anglesValid_ = 0;
    int vectorValid_ = 0;
    // Stays 0 until SetAngles runs, which tells saved angles from the default ones.
    int hasAngles_ = 0;
};

VANTREL_CLASS_RECORD(DirectionChange);
