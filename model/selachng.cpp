/*
 * Gives SELAssociationChange its class definition, with ChangeRecord named as the base.
 */
#include "model/selachng.h"

VANTREL_DEFINE_CLASS(SELAssociationChange, ChangeRecord)
