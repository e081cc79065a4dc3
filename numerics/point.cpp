/*
 * Defines the class record of Point, with VObject as base.
 */
#include "numerics/point.h"

VANTREL_DEFINE_CLASS(Point, VObject)
