/*
 * Reads owned collections and file headers from an archive. ReadOwnedCollection hands what it read
 * to ClaimMembers, which nulls each unacceptable member, marks the archive damaged and then
 * rebuilds the list without nulls. ReadArchiveDescription consumes the header in file order and
 * returns null at the first mismatch.
 */
#include "model/owned_read.h"

#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "services/changable_collection.h"
#include "services/version_exception.h"

#include <cstring>

void ClaimMembers(VArchiver& archive, VOrdCollect& collection, const VClass& memberCls,
                  bool owned) {
    for (int i = 0; i < collection.count(); ++i) {
        VObject* m = collection.idAt(i);
        if (!m) continue;
        // The class is tested first, so a member of the wrong class is never claimed.
        if (!m->isA(memberCls) || (owned && !archive.claimCreated(m))) {
            archive.markDamaged();
            collection.replaceAt(i, nullptr);
        }
    }
    // Dropped members leave no holes behind.
    if (archive.isDamaged()) {
        // Survivors wait in a temporary list while the collection is emptied. Nulls that came with
        // the record are dropped too, but only when the archive is damaged.
        VOrdCollect kept;
        for (VObject* m : collection)
            if (m) kept.add(m);
        collection.removeAll();
        for (VObject* m : kept) collection.VOrdCollect::add(m);
    }
}

ChangableCollection* ReadOwnedCollection(VArchiver& archive, const VClass& memberCls) {
    auto* collection = ReadOwned<ChangableCollection>(archive, ChangableCollectionCls);
    if (collection) ClaimMembers(archive, *collection, memberCls, true);
    return collection;
}

VString* ReadArchiveDescription(VArchiver& archive, const char* className, double firstVersion,
                                VString* description, double lastVersion) {
    char line[51] = {};
    if (archive.getLine(line, 50) <= 0) return nullptr;
    bool text = line[0] == 'A';
    // Binary files carry CR LF after the class name; getLine may keep the CR.
    std::size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = '\0';
    // Skips the mode byte and the "c": "BcVString" is compared as "VString". The length test keeps
    // line + 2 within the text.
    if (n < 2 || std::strcmp(line + 2, className) != 0) return nullptr;
    archive.setText(text);
    if (archive.getc() < 0) return nullptr;  // the object marker
    double version = 0.0;
    if (!archive.getDouble(version)) return nullptr;
    if (lastVersion > 0.0 && version > lastVersion + 1e-9)
        throw VersionException(static_cast<float>(version), static_cast<float>(lastVersion),
                               className);
    // Written as a negation so that a NaN version is refused as well.
    if (!(version >= firstVersion - 1e-9)) return nullptr;
    if (!archive.getObject(description)) return nullptr;
    return description;
}
