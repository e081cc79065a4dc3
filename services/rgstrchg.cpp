/*
 * Supplies the class definition of RegisteredChange, with VObject as its base.
 */
#include "services/rgstrchg.h"

VANTREL_DEFINE_CLASS(RegisteredChange, VObject)
