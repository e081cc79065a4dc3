/*
 * Throws a CMemoryException by value; control does not come back.
 */
#include "platform/mfc/c_memory_exception.h"

void AfxThrowMemoryException() {
    throw CMemoryException();
}
