/*
 * Holds the table of texts for a status bar, built when first asked for and again when the model
 * object reports a change. Building comes before the listener is called, so that the bar redraws
 * the new texts.
 */
#include "windows/status_contents.h"

#include "platform/views/gui/v_window.h"
#include "services/registered_object.h"

VANTREL_DEFINE_ABSTRACT_CLASS(StatusContents, VObject)

StatusContents::StatusContents() = default;

StatusContents::~StatusContents() {
    // Has the bar that shows these contents drop its pointer; ClearListener has emptied this if
    // the bar went first.
    if (forget_) forget_();
}

VWindow* StatusContents::AsWindow(VObject* o) {
    return o && o->isA(&VWindowCls) ? static_cast<VWindow*>(o) : nullptr;
}

void StatusContents::ObjectChanged(VObject*, RegisteredChange*) {
    BuildTexts();
    if (listener_) listener_();
}

void StatusContents::ClearTexts() {
    if (!texts_)
        texts_ = std::make_unique<TextTable>();
    else
        texts_->clear();
}

const StatusContents::TextTable& StatusContents::GetTexts() {
    if (!built_) BuildTexts();
    // A BuildTexts that adds nothing may leave no table, and the returned reference needs one.
    if (!texts_) texts_ = std::make_unique<TextTable>();
    return *texts_;
}

void StatusContents::GetWidth(int& width) const {
    width = 100;
    if (listenerWindow_ && listenerWindow_->hasNativeWindow()) {
        int h = 0;
        listenerWindow_->getClientSize(width, h);
    }
}

void StatusContents::AddText(const char* text, int position) {
    if (!texts_) texts_ = std::make_unique<TextTable>();
    texts_->push_back(Text{VString(text ? text : ""), position});
}

void StatusContents::SetObserver(RegisteredObject* observer) {
    observer_.reset(observer);
}
