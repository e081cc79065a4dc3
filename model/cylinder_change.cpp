/*
 * Supplies the class definition of CylinderChange through VANTREL_DEFINE_CLASS, with ChangeRecord
 * as base.
 */
#include "model/cylinder_change.h"

VANTREL_DEFINE_CLASS(CylinderChange, ChangeRecord)
