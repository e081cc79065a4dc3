/*
 * Supplies what a class gets when it overrides nothing: hash and order taken from the address,
 * archive operations that show an error, and a copy made by a round trip through an archive.
 */
#include "platform/views/v_object.h"

#include "platform/views/v_archiver.h"
#include "platform/win32/message_box.h"

#include <cstdint>
#include <cstdio>

const VClass VObjectCls("VObject", &VObject::createInstance, sizeof(VObject), nullptr);

VObject::~VObject() = default;

const VClass* VObject::getIsA() const {
    return &VObjectCls;
}

void VObject::putTo(VArchiver&) {
    char text[160];
    std::snprintf(text, sizeof text, "Class %s is not archivable", className());
    error(text);
}

void VObject::getFrom(VArchiver& archive) {
    char text[160];
    std::snprintf(text, sizeof text, "Class %s is not archivable", className());
    error(text);
    // Nothing can be read past contents that were never defined.
    archive.markDamaged();
}

// The qualified call skips virtual dispatch, so a class whose one-argument form forwards here does
// not recurse without end.
void VObject::getFrom(VArchiver& archive, VObject*, bool) {
    VObject::getFrom(archive);
}

int VObject::hash() const {
    // The mask keeps the result non-negative; it drops high address bits, so two objects may share
    // a hash.
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(this) & 0x7fffffff);
}

int VObject::compare(const VObject* other) const {
    auto a = reinterpret_cast<std::uintptr_t>(this);
    auto b = reinterpret_cast<std::uintptr_t>(other);
    return a > b ? 1 : (a < b ? -1 : 0);
}

void VObject::error(const char* text) const {
    win32::MessageBoxA(nullptr, text, "ERROR!", win32::MB_OK);
}

bool VObject::free() {
    // The object must have come from new, and the caller must not touch it afterwards.
    delete this;
    return true;
}

VObject* VObject::copy() {
    VArchiver archive("", 1);
    if (!archive.putObject(this)) return nullptr;
    archive.rewind();
    return archive.getObject();
}
