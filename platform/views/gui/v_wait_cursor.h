#pragma once

// The busy state for a scope: begins it on construction and ends it when
// the scope is left by any way, exceptions included.
class VWaitCursor {
  public:
    VWaitCursor();
    ~VWaitCursor();
    VWaitCursor(const VWaitCursor&) = delete;
    VWaitCursor& operator=(const VWaitCursor&) = delete;
};
