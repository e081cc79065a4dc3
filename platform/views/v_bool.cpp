/*
 * Compares the stored 16-bit numbers rather than their truth, so 1 and 2 are unequal, and archives
 * the number with a matching putUShort and getUShort.
 */
#include "platform/views/v_bool.h"

#include "platform/views/v_archiver.h"

VANTREL_DEFINE_CLASS(VBool, VObject)

bool VBool::isEqual(const VObject* other) const {
    return other && other->isA(VBoolCls) && static_cast<const VBool*>(other)->value == value;
}

void VBool::putTo(VArchiver& archive) {
    archive.putUShort(value);
}
void VBool::getFrom(VArchiver& archive) {
    archive.getUShort(value);
}
