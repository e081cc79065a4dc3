/*
 * Supplies the class definition of ApproximationChange, derived from ChangeRecord.
 */
#include "model/approximation_change.h"

VANTREL_DEFINE_CLASS(ApproximationChange, ChangeRecord)
