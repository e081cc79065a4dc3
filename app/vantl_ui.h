#pragma once

#include <initializer_list>
#include <memory>

#include "app/state_ui_manager.h"
#include "windows/ui_mode.h"

class MdiPhotoView;
class VComboBox;
class VOrdCollect;
class XqView;

// The application's UI state machine: the command sets of the menu items,
// ribbon buttons and keys, and the states no project, normal and modal.
class VantlUI : public StateUIManager {
    VANTREL_CLASS(VantlUI)

  public:
    VantlUI() = default;
    // Builds the menu of that name, its help texts and the ribbon, then
    // brings everything into the state of the view.
    VantlUI(const char* menuName, XqView* view);
    ~VantlUI() override;

    // Presses the ribbon button of the UI mode.
    void ShowMode(UiMode mode);
    void ShowReferencingHelper(int on);
    void EnableReferencingHelper(int on);

    void SetPhotoList(VComboBox* list) { photoList = list; }
    // The photograph window chosen in the photo list; null when none.
    VObject* GetSelectedPhotoWindow() const;
    // The photo list's entries ("Photo %d"), one per open photo window.
    void AddPhotoWindow(MdiPhotoView* window);
    void RemovePhotoWindow(MdiPhotoView* window);

    // The command sets.
    void SetProjectItems(int on);
    void SetChildWindowItems(int on);
    void SetPhotoWindowItems(int on);
    void SetPhotographItems(int on);
    void SetModelItems(int on);
    void SetMeasureItems(int on);
    void SetFiducialItems(int on);
    void SetSelectedPointItems(int on);
    void Set3DViewerItems();
    void SetTableViewerItems();
    void ResetRibbon();
    void SetNoProjectState();

  protected:
    void SetSelectionItems() override;
    void SetUndoItem() override;
    void UpdateModalUI() override;
    void UpdateNormalUI() override;

  private:
    void Items(std::initializer_list<int> commands, int on);
    void Buttons(std::initializer_list<int> indexes, int on);

    int modelItemsOn = 0;
    UiMode currentMode = UiMode::Select;
    VComboBox* photoList = nullptr;
    XqView* view = nullptr;
    // In the order of the photo list's entries; the windows are not owned.
    std::unique_ptr<VOrdCollect> photoWindows;
};

VANTREL_CLASS_RECORD(VantlUI);
