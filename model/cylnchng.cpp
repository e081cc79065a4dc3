/*
 * Expands the class definition macro for CylinderChange, with ChangeRecord as its base.
 */
#include "model/cylnchng.h"

VANTREL_DEFINE_CLASS(CylinderChange, ChangeRecord)
