/*
 * Equality and hash look at the key alone, so two pairs with equal keys match whatever their
 * values; putTo and getFrom carry the key first, then the value, and must keep the same order.
 */
#include "platform/views/v_assoc.h"

#include "platform/views/v_archiver.h"

VANTREL_DEFINE_CLASS(VAssoc, VObject)

bool VAssoc::isEqual(const VObject* other) const {
    if (!other || !other->isA(VAssocCls) || !key) return false;
    const VObject* otherKey = static_cast<const VAssoc*>(other)->key;
    return otherKey && key->isEqual(otherKey);
}

int VAssoc::hash() const {
    // The mask clears the sign bit, so a key hash of -1 becomes 0x7fffffff and the result is never
    // negative.
    return key ? (key->hash() & 0x7fffffff) : 0;
}

void VAssoc::putTo(VArchiver& archive) {
    archive.putObject(key);
    archive.putObject(value);
}

void VAssoc::getFrom(VArchiver& archive) {
    key = archive.getObject();
    value = archive.getObject();
}
