#pragma once

// The user quit a long operation.

#include "platform/mfc/c_exception.h"

class UserTerminatedException : public CException {
  public:
    const char* name() const override { return "user terminated"; }
    const char* what() const noexcept override { return "UserTerminatedException"; }
};
