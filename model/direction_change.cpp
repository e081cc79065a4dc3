/*
 * Expands the class definition macro for DirectionChange, with ChangeRecord as its base.
 */
#include "model/direction_change.h"

VANTREL_DEFINE_CLASS(DirectionChange, ChangeRecord)
