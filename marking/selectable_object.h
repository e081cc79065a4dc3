#pragma once

#include "platform/views/v_object.h"

// The common base of every selectable thing drawn over a photograph.
class SelectableObject : public VObject {
    VANTREL_CLASS(SelectableObject)

  public:
    virtual bool IsSelected() const { return false; }
};

VANTREL_CLASS_RECORD(SelectableObject);
