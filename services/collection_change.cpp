/*
 * Supplies the macro's definition for CollectionChange, naming ChangeRecord as base.
 */
#include "services/collection_change.h"

VANTREL_DEFINE_CLASS(CollectionChange, ChangeRecord)
