/*
 * Supplies the macro's definition for CollectionRegChng, naming RegisteredChange as base.
 */
#include "services/collrgch.h"

VANTREL_DEFINE_CLASS(CollectionRegChng, RegisteredChange)
