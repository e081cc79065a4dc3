#pragma once

// The undo record of a camera's calibration: a complete copy of the camera
// before the edit. The record owns the copy until the camera's release or
// undo callback takes it (TakeSavedCamera); the record itself never frees it,
// so the copy is freed exactly once, by whichever callback runs.

#include "services/change_record.h"

class Camera;

class CameraChange : public ChangeRecord {
    VANTREL_CLASS(CameraChange)
  public:
    CameraChange() = default;
    CameraChange(Camera* saved, VObject* client, UndoMethod undo, ReleaseMethod release,
                 MergeMethod merge)
        : ChangeRecord(client, undo, release, merge), savedCamera_(saved) {}
    template <class C>
    CameraChange(Camera* saved, C* client, void (C::*undo)(ChangeRecord*),
                 void (C::*release)(ChangeRecord*), int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), savedCamera_(saved) {}

    Camera* GetSavedCamera() const { return savedCamera_; }
    // Hands the copy over to the caller; the record then holds none.
    Camera* TakeSavedCamera() {
        Camera* saved = savedCamera_;
        savedCamera_ = nullptr;
        return saved;
    }

  private:
    Camera* savedCamera_ = nullptr;
};

VANTREL_CLASS_RECORD(CameraChange);
