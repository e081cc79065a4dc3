#pragma once

// The undo record of a world object's shape: a deep copy of the shape before
// the edit, made by the record itself. A copy that fails (a file or other
// platform exception) leaves the saved shape null. The client's release or
// undo takes the copy over (TakeSavedShape); the record never frees it.

#include "services/change_record.h"

class ShapeChange : public ChangeRecord {
    VANTREL_CLASS(ShapeChange)
  public:
    ShapeChange() = default;
    ShapeChange(const VObject* shape, VObject* client, UndoMethod undo, ReleaseMethod release,
                MergeMethod merge)
        : ChangeRecord(client, undo, release, merge), savedShape_(CopyShape(shape)) {}
    template <class C>
    ShapeChange(const VObject* shape, C* client, void (C::*undo)(ChangeRecord*),
                void (C::*release)(ChangeRecord*), int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), savedShape_(CopyShape(shape)) {}

    VObject* GetSavedShape() const { return savedShape_; }
    VObject* TakeSavedShape() {
        VObject* saved = savedShape_;
        savedShape_ = nullptr;
        return saved;
    }

  private:
    // A deep copy through a temporary archive; null for no shape or when the
    // copy fails.
    static VObject* CopyShape(const VObject* shape);

    VObject* savedShape_ = nullptr;
};

VANTREL_CLASS_RECORD(ShapeChange);
