/*
 * Throws a CNotSupportedException by value; control does not come back.
 */
#include "platform/mfc/cnotsupportedexception.h"

void AfxThrowNotSupportedException() {
    throw CNotSupportedException();
}
