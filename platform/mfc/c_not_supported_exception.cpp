/*
 * Throws a CNotSupportedException by value; control does not come back.
 */
#include "platform/mfc/c_not_supported_exception.h"

void AfxThrowNotSupportedException() {
    throw CNotSupportedException();
}
