/*
 * Defines the class named in the header, with ChangeRecord as base.
 */
#include "model/random_var_change.h"

VANTREL_DEFINE_CLASS(RandomVarChange, ChangeRecord)
