/*
 * Keeps the referencing mode even when no point manager is attached to receive it.
 */
#include "marking/reference_manager.h"

#include "marking/point_manager.h"

VANTREL_DEFINE_ABSTRACT_CLASS(ReferenceManager, VObject)

void ReferenceManager::SetMode(int uiMode) {
    mode = uiMode;
    if (pointManager) pointManager->SetMode(uiMode);
}
