/*
 * Ties the notifier's beginWait and endWait to an object's lifetime.
 */
#include "platform/views/gui/v_wait_cursor.h"

#include "platform/views/gui/v_notifier.h"

VWaitCursor::VWaitCursor() {
    VNotifier::instance()->beginWait();
}
VWaitCursor::~VWaitCursor() {
    VNotifier::instance()->endWait();
}
