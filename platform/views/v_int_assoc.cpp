/*
 * Compares and hashes associations by their int key alone, and archives the key first, then the
 * value, in both directions.
 */
#include "platform/views/v_int_assoc.h"

#include "platform/views/v_archiver.h"

VANTREL_DEFINE_CLASS(VIntAssoc, VAssoc)

bool VIntAssoc::isEqual(const VObject* other) const {
    return other && other->isA(VIntAssocCls) &&
           static_cast<const VIntAssoc*>(other)->intKey == intKey;
}

int VIntAssoc::hash() const {
    // Keys 8 to 15 all hash to 1; the mask keeps the hash of a negative key from being negative.
    return (intKey >> 3) & 0x7fffffff;
}

void VIntAssoc::setKeyFrom(const VAssoc& other) {
    if (other.isA(VIntAssocCls)) intKey = static_cast<const VIntAssoc&>(other).intKey;
}

void VIntAssoc::putTo(VArchiver& archive) {
    archive.putInt(intKey);
    archive.putInt(intValue);
}

void VIntAssoc::getFrom(VArchiver& archive) {
    archive.getInt(intKey);
    archive.getInt(intValue);
}
