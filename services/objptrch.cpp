/*
 * Expands the class macro for ObjectPointRegChng, with RegisteredChange as the base.
 */
#include "services/objptrch.h"

VANTREL_DEFINE_CLASS(ObjectPointRegChng, RegisteredChange)
