/*
 * Dispatches to the client's callbacks after checking that a client exists; a null merge answers
 * 0, so the agent keeps both records.
 */
#include "services/change_record.h"

#include "services/assertion.h"

VANTREL_DEFINE_CLASS(ChangeRecord, VObject)

void ChangeRecord::CheckClient() const {
    if (!client_) AssertionFailure("client", __FILE__, __LINE__);
}

void ChangeRecord::Undo() {
    CheckClient();
    if (undo_) (client_->*undo_)(this);
}

void ChangeRecord::Release() {
    CheckClient();
    if (release_) (client_->*release_)(this);
}

int ChangeRecord::Merge(ChangeRecord* pending) {
    CheckClient();
    return merge_ ? (client_->*merge_)(this, pending) : 0;
}
