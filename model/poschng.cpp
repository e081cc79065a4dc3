/*
 * Expands the class definition macro for PositionChange, naming ChangeRecord as base.
 */
#include "model/poschng.h"

VANTREL_DEFINE_CLASS(PositionChange, ChangeRecord)
