/*
 * Defines VCollection's class record without a creator, so construct() returns null.
 */
#include "platform/views/vcollect.h"

VANTREL_DEFINE_ABSTRACT_CLASS(VCollection, VObject)
