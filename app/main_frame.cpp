/*
 * Passes the frame's events on to the main view, and the busy and message reports to the notifier
 * and the message service. Without a view, events are dropped or left to the base class.
 */
#include "app/main_frame.h"

#include "app/xq_view.h"
#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_notifier.h"
#include "services/messages.h"

VANTREL_DEFINE_CLASS(MainFrame, VMdiAppView)

MainFrame::MainFrame(const VFrame& frame, XqView* view) : VMdiAppView(frame), view_(view) {}

int MainFrame::close() {
    if (view_) view_->QueryClose();
    return 1;
}

int MainFrame::queryEnd() {
    // A QueryClose of 0 becomes 1 here; any other answer, or no view, gives 0.
    return view_ && view_->QueryClose() == 0 ? 1 : 0;
}

int MainFrame::resized(int w, int h) {
    if (view_) view_->Resized(w, h);
    return 0;
}

int MainFrame::key(int keyCode, char character) {
    // The low byte holds the key, the bits above it the modifiers.
    if (view_ && (keyCode & 0xFF) == kVkReturn && !(keyCode & (kKeyCtrl | kKeyAlt))) {
        view_->EnterKey();
        return 1;
    }
    return VMdiAppView::key(keyCode, character);
}

int MainFrame::menuSelected(const char* statusText) {
    if (view_) view_->ShowMenuHelp(statusText);
    return 1;
}

void MainFrame::BeginBusy() {
    if (VNotifier* n = VNotifier::instance()) n->beginWait();
}

void MainFrame::EndBusy() {
    if (VNotifier* n = VNotifier::instance()) n->endWait();
}

void MainFrame::ShowMessage(int id) {
    ShowStringMessage(id);
}
