/*
 * Names VObject as the base of Transform, through the transfrm.h header.
 */
#include "numerics/transfrm.h"

VANTREL_DEFINE_CLASS(Transform, VObject)
