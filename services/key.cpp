/*
 * Equality and hash both use the wrapped address, so keys that are equal hash alike.
 */
#include "services/key.h"

#include <cstdint>

VANTREL_DEFINE_CLASS(Key, VObject)

bool Key::isEqual(const VObject* other) const {
    return other && other->isA(KeyCls) && static_cast<const Key*>(other)->object_ == object_;
}

int Key::hash() const {
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(object_) & 0x7fffffff);
}
