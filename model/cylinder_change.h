#pragma once

// The undo record of a cylinder mark given another cylinder: the previous
// cylinder, then two pointers that stay null (none of them owned).

#include "services/change_record.h"

class CylinderChange : public ChangeRecord {
    VANTREL_CLASS(CylinderChange)
  public:
    CylinderChange() = default;
    CylinderChange(VObject* cylinder, VObject* first, VObject* second, VObject* client,
                   UndoMethod undo, ReleaseMethod release, MergeMethod merge)
        : ChangeRecord(client, undo, release, merge),
          cylinder_(cylinder),
          first_(first),
          second_(second) {}
    template <class C>
    CylinderChange(VObject* cylinder, VObject* first, VObject* second, C* client,
                   void (C::*undo)(ChangeRecord*), void (C::*release)(ChangeRecord*),
                   int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge),
          cylinder_(cylinder),
          first_(first),
          second_(second) {}

    VObject* GetCylinder() const { return cylinder_; }

  private:
    VObject* cylinder_ = nullptr;
    [[maybe_unused]] VObject* first_ = nullptr;
    [[maybe_unused]] VObject* second_ = nullptr;
};

VANTREL_CLASS_RECORD(CylinderChange);
