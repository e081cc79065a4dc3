/*
 * Expands the class macro for ObjectPointRegChng, naming RegisteredChange as its base.
 */
#include "services/object_point_reg_chng.h"

VANTREL_DEFINE_CLASS(ObjectPointRegChng, RegisteredChange)
