#pragma once

// The model's member lists: an ordered collection whose add, insertAt and
// removeSame are recorded for undo with the owner's change agent and
// announced to observers with a CollectionRegChng. Every other operation of
// the ordered collection is inherited unchanged and neither recorded nor
// announced. A member removed while an agent is set stays alive until the
// removal is committed (then it is deleted) or undone; without an agent it
// is deleted at once, after the observers were told.

#include "platform/views/v_ord_collect.h"
#include "services/registration.h"

#include <unordered_map>

class ChangeAgent;
class ChangeRecord;
class RegisteredObject;

class ChangableCollection : public VOrdCollect {
    VANTREL_CLASS(ChangableCollection)
  public:
    // Called with (this collection, member) before an undo of the member's
    // change and with (null, member) after it.
    using ClientMethod = void (VObject::*)(ChangableCollection* collection, VObject* member);

    ChangableCollection();
    explicit ChangableCollection(ChangeAgent* agent);
    ChangableCollection(const ChangableCollection&) = delete;
    ChangableCollection& operator=(const ChangableCollection&) = delete;
    // The members are not deleted.
    ~ChangableCollection() override;

    void SetChangeAgent(ChangeAgent* agent) { agent_ = agent; }
    ChangeAgent* GetChangeAgent() const { return agent_; }
    void SetClient(VObject* client, ClientMethod callback) {
        client_ = client;
        clientCallback_ = callback;
    }
    template <class C>
    void SetClient(C* client, void (C::*callback)(ChangableCollection*, VObject*)) {
        SetClient(static_cast<VObject*>(client), static_cast<ClientMethod>(callback));
    }

    // The recorded and announced forms. add and insertAt return the member.
    // removeSame returns null when the member was not present; otherwise the
    // member, which without an agent has already been deleted (the result
    // then only says that it was removed).
    VObject* add(VObject* member) override;
    VObject* insertAt(int index, VObject* member);
    VObject* removeSame(VObject* member) override;
    // Removal neither recorded nor announced.
    VObject* RemoveSilently(VObject* member) { return VOrdCollect::removeSame(member); }
    // Empties the collection (deleting nothing) and appends every member of
    // the other, neither recorded nor announced.
    void CopyFrom(const VOrdCollect& other);
    void copyFrom(const VOrdCollect& other) { CopyFrom(other); }

    // Registers the observer with the collection's registration (both sides).
    void Register(RegisteredObject* observer);
    Registration& GetRegistration() { return registration_; }

    // Version 1.0, then the ordered collection's contents. The form with a
    // context reads the contents without a version.
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
    void getFrom(VArchiver& archive, VObject* context, bool realise) override;

  private:
    void RecordChange(int kind, VObject* member, int index = -1);
    // The callbacks of this collection's CollectionChange records.
    void UndoChange(ChangeRecord* record);
    void ReleaseChange(ChangeRecord* record);
    int MergeChange(ChangeRecord* newRecord, ChangeRecord* pending);
    // One removal record of the member is gone; true when it was the last.
    bool DropRemoval(VObject* member);

    ClientMethod clientCallback_ = nullptr;
    VObject* client_ = nullptr;
    ChangeAgent* agent_ = nullptr;
    Registration registration_;
    // Removal records still pending per member: only the last one released
    // may delete it (a member removed, put back and removed again within
    // one action has two).
    std::unordered_map<VObject*, int> pendingRemovals_;
};

VANTREL_CLASS_RECORD(ChangableCollection);
