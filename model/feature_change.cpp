/*
 * Expands the class definition macro for FeatureChange, with ChangeRecord as its base.
 */
#include "model/feature_change.h"

VANTREL_DEFINE_CLASS(FeatureChange, ChangeRecord)
