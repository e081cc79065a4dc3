/*
 * Expands the class definition macro for FeatureChange, with ChangeRecord as its base.
 */
#include "model/featchng.h"

VANTREL_DEFINE_CLASS(FeatureChange, ChangeRecord)
