/*
 * Defines CollectionRegChng as a class derived from RegisteredChange, through the macro.
 */
#include "services/collection_reg_chng.h"

VANTREL_DEFINE_CLASS(CollectionRegChng, RegisteredChange)
