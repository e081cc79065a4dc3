/*
 * Creates the store's render list and deletes it with the store.
 */
#include "planning/render_store.h"

VANTREL_DEFINE_UNSTORED_ABSTRACT_CLASS(RenderStore, VObject)

RenderStore::RenderStore() : renderList(new RenderList) {}

RenderStore::~RenderStore() {
    delete renderList;
}
