/*
 * Throws a CMemoryException by value; control does not come back.
 */
#include "platform/mfc/cmemoryexception.h"

void AfxThrowMemoryException() {
    throw CMemoryException();
}
