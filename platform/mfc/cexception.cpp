#include "platform/mfc/cexception.h"
