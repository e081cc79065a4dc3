#pragma once

// The base of change notices: what a notification says changed. Notices are
// made on the stack by the sender for the duration of one notification.

#include "platform/views/v_object.h"

class RegisteredChange : public VObject {
    VANTREL_CLASS(RegisteredChange)
  public:
    RegisteredChange() = default;
    RegisteredChange(const RegisteredChange& other) = default;
};

VANTREL_CLASS_RECORD(RegisteredChange);
