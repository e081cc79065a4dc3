/*
 * Defines the class record of Point2DRandomChange, derived from ChangeRecord.
 */
#include "model/p2rchng.h"

VANTREL_DEFINE_CLASS(Point2DRandomChange, ChangeRecord)
