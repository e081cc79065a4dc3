#pragma once

#include "platform/views/gui/v_control.h"

// A group box of a template. Controls bound as its children (radio groups)
// are on its child list.
class VGroupBox : public VControl {
    VANTREL_CLASS(VGroupBox)

  public:
    VGroupBox() = default;
    VGroupBox(int id, VDialog* dialog) : VControl(id, dialog) {}
    // Moves a control of the same dialog onto this box's child list.
    void adopt(VWindow* control);
};

VANTREL_CLASS_RECORD(VGroupBox);
