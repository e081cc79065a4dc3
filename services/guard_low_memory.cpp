/*
 * Runs the step once and turns a CMemoryException into the low-memory box; other exceptions pass
 * through.
 */
#include "services/guard_low_memory.h"

#include "platform/mfc/c_memory_exception.h"
#include "services/messages.h"

void GuardLowMemory(const std::function<void()>& step) {
    try {
        step();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}
