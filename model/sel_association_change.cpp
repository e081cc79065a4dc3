/*
 * Gives SELAssociationChange its class definition, with ChangeRecord named as the base.
 */
#include "model/sel_association_change.h"

VANTREL_DEFINE_CLASS(SELAssociationChange, ChangeRecord)
