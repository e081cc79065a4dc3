#pragma once

#include "platform/mfc/c_exception.h"

// An operation that the object does not support (copying a store, an
// unexpected result of a platform call).
class CNotSupportedException : public CException {
  public:
    const char* name() const override { return "not supported"; }
    const char* what() const noexcept override { return "CNotSupportedException"; }
};

[[noreturn]] void AfxThrowNotSupportedException();
