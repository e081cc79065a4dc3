/*
 * Defines ShapeChange's class and its copying step; exceptions other than CException pass through
 * to whoever constructs the record.
 */
#include "model/shapchng.h"

#include "platform/mfc/cexception.h"
#include "services/deepcopy.h"

VANTREL_DEFINE_CLASS(ShapeChange, ChangeRecord)

VObject* ShapeChange::CopyShape(const VObject* shape) {
    if (!shape) return nullptr;
    try {
        DeepCopy copier;
        return copier.Copy(shape);
    } catch (const CException&) {
        return nullptr;
    }
}
