/*
 * Hands arrow keys up to the parent window and returns its answer, or 0 when there is no parent;
 * other keys get the base edit field's normal handling.
 */
#include "table/table_edit_line.h"

#include "platform/views/gui/v_key_table.h"

VANTREL_DEFINE_CLASS(TableEditLine, VEditLine)

TableEditLine::TableEditLine(const VFrame& frame, VWindow* parent, int /*style*/)
    : VEditLine(frame, parent) {}

int TableEditLine::key(int keyCode, char character) {
    switch (keyCode) {
        case kVkLeft:
        case kVkUp:
        case kVkRight:
        case kVkDown:
            if (VWindow* parent = getParent()) return parent->key(keyCode, character);
            return 0;
        default:
            return VEditLine::key(keyCode, character);
    }
}
