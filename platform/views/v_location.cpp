/*
 * Compares points by both coordinates and archives them as two shorts, x before y; writing and
 * reading must keep the same order.
 */
#include "platform/views/v_location.h"

#include "platform/views/v_archiver.h"

VANTREL_DEFINE_CLASS(VLocation, VObject)

bool VLocation::isEqual(const VObject* other) const {
    if (!other || !other->isA(VLocationCls)) return false;
    auto* o = static_cast<const VLocation*>(other);
    return o->x == x && o->y == y;
}

void VLocation::putTo(VArchiver& archive) {
    archive.putShort(x);
    archive.putShort(y);
}

void VLocation::getFrom(VArchiver& archive) {
    archive.getShort(x);
    archive.getShort(y);
}
