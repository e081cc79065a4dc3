/*
 * Expands the class macro for PropertyChange once, naming RegisteredChange as base.
 */
#include "services/property_change.h"

VANTREL_DEFINE_CLASS(PropertyChange, RegisteredChange)
