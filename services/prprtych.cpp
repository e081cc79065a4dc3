/*
 * Places PropertyChange under RegisteredChange through a single class macro.
 */
#include "services/prprtych.h"

VANTREL_DEFINE_CLASS(PropertyChange, RegisteredChange)
