/*
 * Steps through a collection by index and hands out the selected members, passing over those that
 * are not a SelectableObject.
 */
#include "planning/selection_iterator.h"

#include "marking/selectable_object.h"
#include "platform/views/v_ord_collect.h"

VANTREL_DEFINE_UNSTORED_CLASS(SelectionIterator, VObject)

VObject* SelectionIterator::Next() {
    if (collection == nullptr) return nullptr;
    while (index < collection->count()) {
        // The index moves on before the test, so the next call resumes behind the member returned
        // here.
        VObject* member = collection->idAt(index++);
        const auto* selectable = dynamic_cast<const SelectableObject*>(member);
        if (selectable != nullptr && selectable->IsSelected()) return member;
    }
    return nullptr;
}

SelectionIterator& SelectionIterator::Reset(const VOrdCollect* newCollection) {
    collection = newCollection;
    index = 0;
    return *this;
}
