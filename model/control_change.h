#pragma once

// The undo record of an object point's control-point data: the control
// object (not owned) and the second word of that data.

#include "services/change_record.h"

class ControlChange : public ChangeRecord {
    VANTREL_CLASS(ControlChange)
  public:
    ControlChange() = default;
    ControlChange(VObject* control, int word, VObject* client, UndoMethod undo,
                  ReleaseMethod release, MergeMethod merge)
        : ChangeRecord(client, undo, release, merge), control_(control), word_(word) {}
    template <class C>
    ControlChange(VObject* control, int word, C* client, void (C::*undo)(ChangeRecord*),
                  void (C::*release)(ChangeRecord*), int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), control_(control), word_(word) {}

    VObject* GetControl() const { return control_; }
    int GetWord() const { return word_; }

  private:
    VObject* control_ = nullptr;
    int word_ = 0;
};

VANTREL_CLASS_RECORD(ControlChange);
