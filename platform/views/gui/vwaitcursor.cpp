/*
 * Holds the notifier's wait state from construction to destruction.
 */
#include "platform/views/gui/vwaitcursor.h"

#include "platform/views/gui/vnotifier.h"

VWaitCursor::VWaitCursor() {
    VNotifier::instance()->beginWait();
}
VWaitCursor::~VWaitCursor() {
    VNotifier::instance()->endWait();
}
