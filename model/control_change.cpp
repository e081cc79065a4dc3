/*
 * Supplies the class definition of ControlChange through VANTREL_DEFINE_CLASS, with ChangeRecord
 * as base.
 */
#include "model/control_change.h"

VANTREL_DEFINE_CLASS(ControlChange, ChangeRecord)
