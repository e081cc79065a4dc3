/*
 * Keeps one data pointer next to the client and callbacks that ChangeRecord handles. The pointer
 * is set at construction, never changed or deleted here, and read back through GetData.
 */
#pragma once

// The undo record of a surface point's previous surface point data (not
// owned).

#include "services/change_record.h"

class SurfacePointChange : public ChangeRecord {
    VANTREL_CLASS(SurfacePointChange)
  public:
    SurfacePointChange() = default;
    SurfacePointChange(VObject* data, VObject* client, UndoMethod undo, ReleaseMethod release,
                       MergeMethod merge)
        : ChangeRecord(client, undo, release, merge), data_(data) {}
    // Lets a client of class C pass its own member functions without casting them.
    template <class C>
    SurfacePointChange(VObject* data, C* client, void (C::*undo)(ChangeRecord*),
                       void (C::*release)(ChangeRecord*),
                       int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), data_(data) {}

    VObject* GetData() const { return data_; }

  private:
    VObject* data_ = nullptr;
};

VANTREL_CLASS_RECORD(SurfacePointChange);
