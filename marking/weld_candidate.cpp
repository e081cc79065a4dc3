/*
 * Supplies the class definition of WeldCandidate, whose own code is inline.
 */
#include "marking/weld_candidate.h"

VANTREL_DEFINE_UNSTORED_CLASS(WeldCandidate, VObject)
