#pragma once

#include <memory>

#include "app/command_table.h"
#include "platform/views/v_object.h"

class CommandSink;
class UIManager;
class VAppView;

// The abstract UI state machine: it owns the menu, ribbon and status-bar
// builder, holds the accelerator keys and the modal state, and dispatches
// the updates to the subclass that knows the command sets. After every
// update each command key is installed exactly while its command's menu
// item is enabled.
class StateUIManager : public VObject {
    VANTREL_CLASS(StateUIManager)

  public:
    StateUIManager() = default;
    StateUIManager(VAppView* appView, CommandSink* sink);
    ~StateUIManager() override;

    void UpdateUI();
    void UpdateUndoItem();
    void UpdateSelectionItems();

    void SetModalState(int state);
    int GetModalState() const { return modalState; }

    void SetKey(int on, int index);
    virtual void ActivateKeys(int on);
    int IsKeyInstalled(int index) const;

    UIManager* GetUIManager() const { return uiManager.get(); }

  protected:
    virtual void SetSelectionItems() {}
    virtual void SetUndoItem() {}
    virtual void UpdateModalUI() {}
    virtual void UpdateNormalUI() {}
    void InstallFixedKeys();
    // Ties each command key to its command's enabled state.
    void SyncKeys();

    int modalState = 0;
    int keyInstalled[cmd::kNumKeys + 1] = {};
    VAppView* appView = nullptr;
    CommandSink* sink = nullptr;
    std::unique_ptr<UIManager> uiManager;
};

VANTREL_CLASS_RECORD(StateUIManager);
