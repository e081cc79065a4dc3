#include "platform/mfc/c_exception.h"
