#pragma once

// The undo record of a camera station's view direction.

#include "model/saved_orientation.h"
#include "services/change_record.h"
#include "numerics/point_3d_double.h"

class DirectionChange : public ChangeRecord {
    VANTREL_CLASS(DirectionChange)
  public:
    DirectionChange() = default;
    DirectionChange(const Point3DDouble& direction, VObject* client, UndoMethod undo,
                    ReleaseMethod release, MergeMethod merge)
        : ChangeRecord(client, undo, release, merge), direction_(direction) {}
    template <class C>
    DirectionChange(const Point3DDouble& direction, C* client, void (C::*undo)(ChangeRecord*),
                    void (C::*release)(ChangeRecord*),
                    int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), direction_(direction) {}

    const Point3DDouble& GetDirection() const { return direction_; }

    // The orientation before the edit, so that undo restores the angles'
    // variances and fixed flags and the valid description too.
    void SetOrientation(const SavedOrientation& o) {
        orientation_ = o;
        orientation_.saved = 1;
    }
    const SavedOrientation& GetOrientation() const { return orientation_; }

  private:
    Point3DDouble direction_{0.0, 0.0, 0.0};
    SavedOrientation orientation_;
};

VANTREL_CLASS_RECORD(DirectionChange);
