#pragma once

// The base of undo records. A record names the object whose state it saved
// (the client) and three of the client's member functions: undo (restore the
// saved state), release (free what the record saved, or make a removal
// final) and merge (asked with a new record against the pending record of
// the same client: nonzero when the pending record absorbs the new one).
// Records of a kind add only their saved state.

#include "platform/views/v_object.h"

class ChangeRecord : public VObject {
    VANTREL_CLASS(ChangeRecord)
  public:
    using UndoMethod = void (VObject::*)(ChangeRecord* record);
    using ReleaseMethod = void (VObject::*)(ChangeRecord* record);
    using MergeMethod = int (VObject::*)(ChangeRecord* newRecord, ChangeRecord* pending);

    ChangeRecord() = default;
    ChangeRecord(VObject* client, UndoMethod undo, ReleaseMethod release, MergeMethod merge)
        : merge_(merge), client_(client), undo_(undo), release_(release) {}
    // The same with member functions of the client's own class; any of them
    // may be null (nothing to do).
    template <class C>
    ChangeRecord(C* client, void (C::*undo)(ChangeRecord*), void (C::*release)(ChangeRecord*),
                 int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(static_cast<VObject*>(client), static_cast<UndoMethod>(undo),
                       static_cast<ReleaseMethod>(release), static_cast<MergeMethod>(merge)) {}
    ChangeRecord(const ChangeRecord&) = delete;
    ChangeRecord& operator=(const ChangeRecord&) = delete;

    VObject* GetClient() const { return client_; }

    // Each calls the client's callback with this record. A record without a
    // client is an internal error.
    void Undo();
    void Release();
    int Merge(ChangeRecord* pending);

  private:
    void CheckClient() const;

    MergeMethod merge_ = nullptr;
    VObject* client_ = nullptr;
    UndoMethod undo_ = nullptr;
    ReleaseMethod release_ = nullptr;
};

VANTREL_CLASS_RECORD(ChangeRecord);
