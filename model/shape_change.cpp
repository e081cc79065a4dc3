/*
 * Defines ShapeChange's class and its copying step, in which only a CException is turned into a
 * null copy.
 */
#include "model/shape_change.h"

#include "platform/mfc/c_exception.h"
#include "services/deep_copy.h"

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
