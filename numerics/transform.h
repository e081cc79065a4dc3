#pragma once

// The base of the computational steps (adjustments, orientations, fits,
// transforms, root finding). A step is built with its inputs and run by a
// call of its own; it may leave a result object, which the caller takes
// over: the step never deletes it.

#include "platform/views/v_object.h"

class Transform : public VObject {
    VANTREL_CLASS(Transform)
  public:
    Transform() = default;
    // Leaves the result alone: it belongs to whoever took it.
    ~Transform() override = default;

    // The result of the last run, or null; ownership passes to the caller.
    VObject* GetResult() const { return result; }

  protected:
    VObject* result = nullptr;
};

VANTREL_CLASS_RECORD(Transform);
