/*
 * Expands the class macro for MovementRegChng, with RegisteredChange as the base.
 */
#include "services/mvmntrch.h"

VANTREL_DEFINE_CLASS(MovementRegChng, RegisteredChange)
