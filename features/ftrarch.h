#pragma once

// Archive helpers of the feature records: object references and owned lists
// read with a class test, so that a damaged file cannot hand a record an
// object of another class.

#include "platform/views/varchivr.h"
#include "platform/views/vordcoll.h"

// The object of the next record when it is null or of class `cls`;
// otherwise the archive is marked damaged and null is answered.
template <class T>
T* GetTypedObject(VArchiver& archive, const VClass& cls) {
    VObject* object = archive.getObject();
    if (object && !object->isA(cls)) {
        archive.markDamaged();
        return nullptr;
    }
    return static_cast<T*>(object);
}

// A list record that this reader owns from now on (null for the null
// record), whose members are all non-null objects of class `cls`. Anything
// else marks the archive damaged and answers null.
inline VOrdCollect* GetOwnedList(VArchiver& archive, const VClass& memberCls) {
    auto* list = GetTypedObject<VOrdCollect>(archive, VOrdCollectCls);
    if (!list) return nullptr;
    if (!archive.claimCreated(list)) return nullptr;
    for (VObject* member : *list)
        if (!member || !member->isA(memberCls)) {
            archive.markDamaged();
            return nullptr;
        }
    return list;
}

// Reads a record into an embedded member: false when the record was a
// back-reference to another object or the read failed.
inline bool GetInto(VArchiver& archive, VObject& member) {
    VObject* object = archive.getObject(&member);
    if (object != &member) {
        archive.markDamaged();
        return false;
    }
    return !archive.isDamaged();
}
