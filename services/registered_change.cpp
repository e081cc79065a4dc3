/*
 * Expands the class macro for RegisteredChange, directly under VObject.
 */
#include "services/registered_change.h"

VANTREL_DEFINE_CLASS(RegisteredChange, VObject)
