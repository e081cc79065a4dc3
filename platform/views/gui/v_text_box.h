#pragma once

#include <string>

#include "platform/views/gui/v_control.h"

// A static text: bound to a template item or created at a frame.
class VTextBox : public VControl {
    VANTREL_CLASS(VTextBox)

  public:
    enum Align { left, center, right };
    VTextBox() = default;
    VTextBox(int id, VDialog* dialog) : VControl(id, dialog) {}
    VTextBox(const VFrame& frame, VWindow* parent, const std::string& text, Align align = left,
             int id = 0);
};

VANTREL_CLASS_RECORD(VTextBox);
