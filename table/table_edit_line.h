#pragma once

// A one-line edit field for editing inside a cell: the arrow keys go to the
// table around it, so that they still move between cells.

#include "platform/views/gui/v_edit_line.h"

class TableEditLine : public VEditLine {
    VANTREL_CLASS(TableEditLine)
  public:
    TableEditLine() = default;
    TableEditLine(const VFrame& frame, VWindow* parent, int style = 0);

    int key(int keyCode, char character) override;
};

VANTREL_CLASS_RECORD(TableEditLine);
