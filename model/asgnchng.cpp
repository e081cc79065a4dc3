/*
 * Supplies the class definition of AssignmentChange, derived from ChangeRecord.
 */
#include "model/asgnchng.h"

VANTREL_DEFINE_CLASS(AssignmentChange, ChangeRecord)
