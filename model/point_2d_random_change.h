/*
 * Keeps its own copy of a point beside the client and callbacks handed to ChangeRecord, so later
 * edits to the caller's point leave the record unchanged.
 */
#pragma once

// An undo record holding a 2D point with variances; nothing records it yet.

#include "services/change_record.h"
#include "numerics/point_2d_random.h"

class Point2DRandomChange : public ChangeRecord {
    VANTREL_CLASS(Point2DRandomChange)
  public:
    Point2DRandomChange() = default;
    Point2DRandomChange(const Point2DRandom& point, VObject* client, UndoMethod undo,
                        ReleaseMethod release, MergeMethod merge)
        : ChangeRecord(client, undo, release, merge), point_(point) {}
    // C is deduced from the client and all three callbacks, so a method inherited from a base
    // needs a cast to match.
    template <class C>
    Point2DRandomChange(const Point2DRandom& point, C* client, void (C::*undo)(ChangeRecord*),
                        void (C::*release)(ChangeRecord*),
                        int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), point_(point) {}

    // The reference is valid only while this record lives.
    const Point2DRandom& GetPoint() const { return point_; }

  private:
    Point2DRandom point_;
};

VANTREL_CLASS_RECORD(Point2DRandomChange);
