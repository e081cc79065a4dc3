/*
 * Defines AssignmentChange for the class system, based on ChangeRecord.
 */
#include "model/assignment_change.h"

VANTREL_DEFINE_CLASS(AssignmentChange, ChangeRecord)
