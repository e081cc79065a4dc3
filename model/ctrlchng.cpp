/*
 * Invokes VANTREL_DEFINE_CLASS for ControlChange, naming ChangeRecord as its base class.
 */
#include "model/ctrlchng.h"

VANTREL_DEFINE_CLASS(ControlChange, ChangeRecord)
