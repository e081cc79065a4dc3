/*
 * Gives RandomVarChange its class definition, with ChangeRecord named as the base.
 */
#include "model/rvarchng.h"

VANTREL_DEFINE_CLASS(RandomVarChange, ChangeRecord)
