/*
 * Defines PositionChange through the class macro, with ChangeRecord as its base.
 */
#include "model/position_change.h"

VANTREL_DEFINE_CLASS(PositionChange, ChangeRecord)
