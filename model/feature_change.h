#pragma once

// The undo record of a change of a feature's point list, of a mark's object
// point or of a transform's reference points: an index and a point (not
// owned).

#include "services/change_record.h"

class FeatureChange : public ChangeRecord {
    VANTREL_CLASS(FeatureChange)
  public:
    FeatureChange() = default;
    FeatureChange(int index, VObject* point, VObject* client, UndoMethod undo,
                  ReleaseMethod release, MergeMethod merge)
        : ChangeRecord(client, undo, release, merge), index_(index), point_(point) {}
    template <class C>
    FeatureChange(int index, VObject* point, C* client, void (C::*undo)(ChangeRecord*),
                  void (C::*release)(ChangeRecord*), int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), index_(index), point_(point) {}

    int GetIndex() const { return index_; }
    VObject* GetPoint() const { return point_; }

  private:
    int index_ = 0;
    VObject* point_ = nullptr;
};

VANTREL_CLASS_RECORD(FeatureChange);
