#pragma once

// Reading helpers of the model's records. A damaged or hostile file can put
// any record where a reader expects one of its own kind; these helpers turn
// such a record into a format error of the archive instead of a wrong cast.

#include "platform/views/v_archiver.h"
#include "platform/views/v_class.h"

// Reads a record into an existing member: anything else (a null, a
// reference to another object) marks the archive damaged. True when read.
inline bool ReadInto(VArchiver& archive, VObject& member) {
    VObject* read = archive.getObject(&member);
    if (archive.isDamaged()) return false;
    if (read != &member) {
        archive.markDamaged();
        return false;
    }
    return true;
}

// Reads a record that must be null or an object of the class (shared: the
// caller does not own it). Anything else marks the archive damaged and
// answers null.
template <class T>
T* ReadReference(VArchiver& archive, const VClass& cls) {
    VObject* read = archive.getObject();
    if (archive.isDamaged()) return nullptr;
    if (read && !read->isA(cls)) {
        archive.markDamaged();
        return nullptr;
    }
    return static_cast<T*>(read);
}

// As ReadReference for an object the caller will own: it must be the record
// just read (an owner's objects are written in its own record), which no
// other owner claimed.
template <class T>
T* ReadOwned(VArchiver& archive, const VClass& cls) {
    const std::size_t before = archive.createdCount();
    T* read = ReadReference<T>(archive, cls);
    if (read && !archive.claimOwned(read, before)) return nullptr;
    return read;
}
