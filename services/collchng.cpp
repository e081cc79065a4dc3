/*
 * Defines CollectionChange as a class derived from ChangeRecord, through the macro.
 */
#include "services/collchng.h"

VANTREL_DEFINE_CLASS(CollectionChange, ChangeRecord)
