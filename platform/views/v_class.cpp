#include "platform/views/v_class.h"

#include <cstring>

namespace {
// Constant-initialised, so records in any file may register during start-up.
const VClass* gFirst = nullptr;
const VClass* gLast = nullptr;
}  // namespace

// The core records, named here so that a program linking this library always
// carries them: the archive must find them by name even when the program
// never names the class itself.
extern const VClass VObjectCls, VStringCls, VPathStringCls, VContainerCls, VObjArrayCls,
    VCollectionCls, VOrdCollectCls, VSetCls, VDictionaryCls, VAssocCls, VIntAssocCls, VBoolCls,
    VLocationCls, VStreamCls, VFileCls, VArchiverCls;
// Defined with external linkage so that no optimiser drops the references.
extern const VClass* const kViewsCoreRecords[];
const VClass* const kViewsCoreRecords[] = {
    &VObjectCls,     &VStringCls, &VPathStringCls, &VContainerCls, &VObjArrayCls, &VCollectionCls,
    &VOrdCollectCls, &VSetCls,    &VDictionaryCls, &VAssocCls,     &VIntAssocCls, &VBoolCls,
    &VLocationCls,   &VStreamCls, &VFileCls,       &VArchiverCls};

VClass::VClass(const char* name, Creator creator, int size, const VClass* base, Filing filing)
    : name_(name), creator_(creator), size_(size), base_(base), next_(nullptr), filing_(filing) {
    // Registration order is the search order; the list is appended to.
    if (gLast)
        const_cast<VClass*>(gLast)->next_ = this;
    else
        gFirst = this;
    gLast = this;
}

bool VClass::isA(const VClass& other) const {
    for (const VClass* c = this; c; c = c->base_)
        if (c == &other) return true;
    return false;
}

bool VClass::storedInFiles() const {
    // Walked when asked: a base record in another file may register later.
    for (const VClass* c = this; c; c = c->base_)
        if (c->filing_ == Filing::kNotStored) return false;
    return true;
}

const VClass* VClass::find(std::string_view name) {
    for (const VClass* c = gFirst; c; c = c->next_)
        if (name == c->name_) return c;
    return nullptr;
}

const VClass* VClass::first() {
    return gFirst;
}
