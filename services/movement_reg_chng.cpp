/*
 * Expands the class macro for MovementRegChng, naming RegisteredChange as its base.
 */
#include "services/movement_reg_chng.h"

VANTREL_DEFINE_CLASS(MovementRegChng, RegisteredChange)
