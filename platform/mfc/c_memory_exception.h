#pragma once

#include "platform/mfc/c_exception.h"

// Memory could not be had (an allocation failed, or a window or template
// could not be made).
class CMemoryException : public CException {
  public:
    const char* name() const override { return "memory"; }
    const char* what() const noexcept override { return "CMemoryException"; }
};

[[noreturn]] void AfxThrowMemoryException();
