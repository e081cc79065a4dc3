/*
 * Keeps menu items and keyboard shortcuts in step with the program's state. Each update call first
 * refreshes items, by the modal or the normal route, and then SyncKeys() matches the keys to them;
 * the order matters because a key's state is read from its item. keyInstalled records the result
 * for later calls and for the destructor.
 */
#include "app/state_ui_manager.h"

#include "app/command_sink.h"
#include "app/ui_manager.h"
#include "platform/views/gui/v_app_view.h"
#include "platform/views/gui/v_notifier.h"
#include "services/assertion.h"

VANTREL_DEFINE_CLASS(StateUIManager, VObject)

StateUIManager::StateUIManager(VAppView* view, CommandSink* commandSink)
    : appView(view), sink(commandSink), uiManager(std::make_unique<UIManager>(view, commandSink)) {}

StateUIManager::~StateUIManager() {
    for (int i = 0; i < cmd::kNumKeys; ++i)
        if (keyInstalled[i]) VNotifier::instance()->UnregisterKey(cmd::kKeyCodes[i]);
}

void StateUIManager::UpdateUI() {
    if (modalState)
        UpdateModalUI();
    else
        UpdateNormalUI();
    SyncKeys();
}

void StateUIManager::UpdateUndoItem() {
    if (modalState)
        UpdateModalUI();
    else
        SetUndoItem();
    SyncKeys();
}

void StateUIManager::UpdateSelectionItems() {
    if (modalState)
        UpdateModalUI();
    else
        SetSelectionItems();
    SyncKeys();
}

// Only stores the state: items and keys follow at the next update call.
void StateUIManager::SetModalState(int state) {
    VANTREL_ASSERT(appView);
    // The main window refuses to close while this is set.
    modalState = state;
}

void StateUIManager::SetKey(int on, int index) {
    if (index < 0 || index >= cmd::kNumKeys) return;
    VNotifier* n = VNotifier::instance();
    if (on) {
        // The callback holds the sink and not this object, so the sink must outlive the
        // registration.
        CommandSink* target = sink;
        n->registerKey(cmd::kKeyCodes[index], [target, index] { target->RunKey(index); });
        keyInstalled[index] = 1;
    } else {
        n->UnregisterKey(cmd::kKeyCodes[index]);
        keyInstalled[index] = 0;
    }
}

// Leaves keyInstalled untouched, so a call with 0 and then one with 1 brings back the same keys.
void StateUIManager::ActivateKeys(int on) {
    VNotifier* n = VNotifier::instance();
    for (int i = 0; i < cmd::kNumKeys; ++i) {
        if (!keyInstalled[i]) continue;
        if (on) {
            CommandSink* target = sink;
            n->registerKey(cmd::kKeyCodes[i], [target, i] { target->RunKey(i); });
        } else {
            n->UnregisterKey(cmd::kKeyCodes[i]);
        }
    }
}

int StateUIManager::IsKeyInstalled(int index) const {
    return index >= 0 && index < cmd::kNumKeys ? keyInstalled[index] : 0;
}

void StateUIManager::InstallFixedKeys() {
    for (int i = 0; i < cmd::kNumFixedKeys; ++i)
        if (!keyInstalled[i]) SetKey(1, i);
}

// Fixed keys ignore the items: the loop starts after them and never removes one. For the rest only
// a difference acts: wanted 1 with installed 0 registers, 1 with 1 does nothing.
void StateUIManager::SyncKeys() {
    InstallFixedKeys();
    for (int i = cmd::kNumFixedKeys; i < cmd::kNumKeys; ++i) {
        int wanted = uiManager->IsItemEnabled(cmd::kKeyCommands[i]);
        if (wanted != keyInstalled[i]) SetKey(wanted, i);
    }
}
