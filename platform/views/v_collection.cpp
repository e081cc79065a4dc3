/*
 * Defines the class record with a null creator, so construct() returns null for it.
 */
#include "platform/views/v_collection.h"

VANTREL_DEFINE_ABSTRACT_CLASS(VCollection, VObject)
