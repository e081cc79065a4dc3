#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/v_object.h"

class ButtonRibbon;
class CommandSink;
class ResourceButton;
class StatusBar;
class StatusContents;
class VAppView;
class VMenuBar;
class VMenuItem;
class VPopupMenu;
class VTimer;

// The furniture of the main window: the menu bar from its resource with the
// status-line help texts, the two dynamic sub-menus (Open Recent Project and
// Open Windows), the button ribbon, the status bar, and the list of recently
// opened projects in the settings.
class UIManager : public VObject {
    VANTREL_CLASS(UIManager)

  public:
    static constexpr int kMaxRecentProjects = 9;

    UIManager() = default;
    UIManager(VAppView* appView, CommandSink* sink);
    ~UIManager() override;

    // --- menu
    // Loads the menu resource into the window's menu bar and binds every
    // item of the command list that has a handler.
    void SetMenu(const char* menuName, const int* commands);
    VMenuBar* GetMenu() const { return menu; }
    VMenuItem* FindItem(int command) const;
    // A command without a handler is never enabled.
    void EnableItem(int command, int on);
    void CheckItem(int command, int on);
    int IsItemChecked(int command) const;
    int IsItemEnabled(int command) const;
    // Every item directly in a top-level menu (sub-menus untouched).
    void EnableAllMenus(int on);
    void SetPopupHelpTexts(const int* numbers, int count);
    void SetMenuHelpTexts();

    // --- ribbon
    void CreateRibbon();
    ButtonRibbon* GetRibbon() const { return toolBar.get(); }
    void EnableRibbonButton(int index, int on);
    int IsRibbonButtonEnabled(int index) const;
    void PressRibbonButton(int index);
    void ReleaseRibbonButton(int index);
    void SetButtonMomentary(int index, int flag);
    void SetRibbonHelpTexts();
    // The name of a command as its menu item reads, for the ribbon's tooltips.
    std::string CommandName(int command) const;

    // --- dynamic menus
    // Refills the first sub-menu of the top-level menu: one item per text
    // (identifiers from firstId), each calling back with its index; with no
    // texts one grey "-none-". Every item has the string helpContext as its
    // help context and shows it in the status line.
    void RebuildDynamicMenu(int menuPosition, const std::vector<std::string>& texts,
                            int helpContext, std::function<void(int)> callback, int firstId);
    VPopupMenu* DynamicMenu(int menuPosition) const;

    // --- recent projects (settings section RecentProjects)
    void SetRecentProjectsClient(std::function<void(const std::string&)> client);
    void AddRecentProject(const char* path);
    const std::vector<std::string>& RecentProjects() const { return recent; }
    // Opens the recent project of the index (0 is the most recent).
    void OnRecentProject(int index);
    // The menu text of a path: "&<number> <path>" with every "&" of the path
    // doubled, so that it shows as it stands.
    static std::string RecentItemText(int number, const std::string& path);

    // --- open windows
    void SetOpenWindows(const std::vector<std::string>& titles, std::function<void(int)> client);

    // --- status bar and client area
    void CreateStatusBar();
    StatusBar* GetStatusBar() const { return statusBar; }
    void SetChildStatusContents(StatusContents* contents, int on);
    void ShowTextStatus(StatusContents* contents, int on);
    void LayoutClient();
    void ResizeBars(int width);

  private:
    void LoadRecentProjects();
    // The list is reloaded once the event loop comes round: the item chosen
    // may be what opened the project, and its menu is not rebuilt under it.
    void ReloadRecentProjectsLater();
    void OnRibbonButton(ResourceButton* button);

    std::vector<std::string> recent;
    std::vector<StatusContents*> childContents;
    StatusBar* statusBar = nullptr;  // a child window of the main window
    const int* commandList = nullptr;
    std::unique_ptr<ButtonRibbon> toolBar;
    VMenuBar* menu = nullptr;
    VAppView* appView = nullptr;
    CommandSink* sink = nullptr;
    std::function<void(const std::string&)> recentClient;
    std::unique_ptr<VTimer> recentTimer;
    std::function<void(int)> windowsClient;
    StatusContents* savedContents = nullptr;
};

VANTREL_CLASS_RECORD(UIManager);
