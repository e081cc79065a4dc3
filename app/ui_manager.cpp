/*
 * Builds the main window's menu, ribbon and status bar and turns choices made there into calls.
 * Menu items and ribbon buttons end in the command sink's RunCommand, while entries of the two
 * dynamic sub-menus pass their index to a client function set from outside. SetMenu has to come
 * first: before it, item lookups find nothing and RebuildDynamicMenu asserts. The recent list
 * lives in the preferences; `recent` is a copy that matches the menu entries and is reread after a
 * change.
 */
#include "app/ui_manager.h"

#include "app/command_sink.h"
#include "app/command_table.h"
#include "platform/views/gui/v_app_view.h"
#include "platform/views/gui/v_menu_bar.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/gui/v_popup_menu.h"
#include "platform/views/gui/v_timer.h"
#include "platform/win32/resources.h"
#include "services/assertion.h"
#include "services/preferences.h"
#include "windows/button_ribbon.h"
#include "windows/resource_button.h"
#include "windows/status_contents.h"
#include "windows/status_bar.h"
#include "windows/text_status_bar.h"
#include "resources/resource_ids.h"

#include <algorithm>

VANTREL_DEFINE_CLASS(UIManager, VObject)

namespace {
// Reading and writing share this section name. Changing it would lose the lists users have already
// stored.
const char* const kRecentSection = "RecentProjects";

// These two ids stand for the dynamic sub-menus. SetMenu neither binds them to the sink nor
// disables them for want of a handler.
bool IsPlaceholder(int command) {
    return command == ids::kCmdRecentProjects || command == ids::kCmdOpenWindows;
}

// The ribbon's tables in the form the ribbon takes them.
struct RibbonTables {
    // CreateRibbon fills one row for each button, so the extra last row stays null.
    const char* names[cmd::kNumButtons + 1][3] = {};
    int gaps[cmd::kNumButtons] = {};
    int widths[cmd::kNumButtons] = {};
    void (UIManager::*handlers[cmd::kNumButtons])(ResourceButton*) = {};
};
}  // namespace

UIManager::UIManager(VAppView* view, CommandSink* commandSink) : appView(view), sink(commandSink) {}

UIManager::~UIManager() {
    // The ribbon goes first, while the other members still exist. Left to the default order, the
    // members declared after it would be destroyed before it.
    toolBar.reset();
}

// --- menu

void UIManager::SetMenu(const char* menuName, const int* commands) {
    VANTREL_ASSERT(appView && menuName);
    commandList = commands;
    VMenuBar* bar = appView->menuBar();
    if (!bar->load(menuName)) FatalError("No menu resource %s", menuName);
    menu = bar;
    // The list ends at -1. Zero and other negative entries are skipped, and so are commands that
    // this menu does not have.
    for (const int* c = commands; c && *c != -1; ++c) {
        if (*c <= 0 || IsPlaceholder(*c)) continue;
        VMenuItem* item = menu->findItem(*c);
        if (!item) continue;
        const int command = *c;
        CommandSink* target = sink;
        // The callback holds copies of the sink pointer and the number, so it does not depend on
        // this object or on the command array. The sink must outlive the menu.
        item->setCallback([target, command] { target->RunCommand(command); });
        // An item with a handler keeps the state it got from the menu resource.
        if (!sink->HasCommand(command)) item->enable(false);
    }
    SetMenuHelpTexts();
}

VMenuItem* UIManager::FindItem(int command) const {
    return menu ? menu->findItem(command) : nullptr;
}

void UIManager::EnableItem(int command, int on) {
    VMenuItem* item = FindItem(command);
    if (!item) return;
    item->enable(on && sink && sink->HasCommand(command));
}

void UIManager::CheckItem(int command, int on) {
    if (VMenuItem* item = FindItem(command)) item->check(on != 0);
}

int UIManager::IsItemChecked(int command) const {
    VMenuItem* item = FindItem(command);
    return item && item->isChecked() ? 1 : 0;
}

int UIManager::IsItemEnabled(int command) const {
    VMenuItem* item = FindItem(command);
    return item && item->isEnabled() ? 1 : 0;
}

// Turning on enables each direct item that has a handler and does not bring back the states from
// before. Finer states have to be applied again afterwards.
void UIManager::EnableAllMenus(int on) {
    if (!menu) return;
    for (const auto& popup : menu->popups())
        for (int i = 0; i < popup->itemCount(); ++i) {
            VMenuItem* item = popup->itemAt(i);
            item->enable(on && sink && sink->HasCommand(item->id()));
        }
}

// Number i becomes the id of top-level menu i, counted from the left. Surplus on either side is
// ignored: nine numbers for seven menus set seven ids.
void UIManager::SetPopupHelpTexts(const int* numbers, int count) {
    if (!menu) return;
    const auto& popups = menu->popups();
    for (int i = 0; i < count && i < static_cast<int>(popups.size()); ++i)
        popups[i]->setId(numbers[i]);
}

// A command's number is also the number of its string resource. Items whose id is zero or negative
// get no text.
void UIManager::SetMenuHelpTexts() {
    if (!menu) return;
    for (const auto& popup : menu->popups())
        for (int i = 0; i < popup->itemCount(); ++i) {
            VMenuItem* item = popup->itemAt(i);
            if (item->id() > 0) item->setStatusText(win32::loadString(item->id()));
        }
}

// --- ribbon

void UIManager::CreateRibbon() {
    VANTREL_ASSERT(appView);
    // Built on the first call and kept for the life of the program, so the arrays handed to Setup
    // stay valid however long the ribbon holds on to them.
    static RibbonTables tables = [] {
        RibbonTables t;
        for (int i = 0; i < cmd::kNumButtons; ++i) {
            for (int k = 0; k < 3; ++k) t.names[i][k] = cmd::kRibbon[i].bitmaps[k];
            t.gaps[i] = cmd::kRibbon[i].gap;
            t.widths[i] = cmd::kRibbon[i].width;
            t.handlers[i] = &UIManager::OnRibbonButton;
        }
        return t;
    }();
    int w = 0, h = 0;
    appView->getClientSize(w, h);
    // The client area may still have no width, so the ribbon starts at least 1 wide. ResizeBars
    // gives it the real width later.
    toolBar =
        std::make_unique<ButtonRibbon>(VFrame(0, 0, std::max(w, 1), cmd::kRibbonHeight), appView);
    toolBar->Setup(appView, this, tables.names, tables.handlers, tables.gaps, tables.widths,
                   cmd::kRibbonGroups);
    SetRibbonHelpTexts();
}

void UIManager::OnRibbonButton(ResourceButton* button) {
    if (!toolBar || !sink) return;
    // All buttons share this handler, and the button's position in the ribbon selects the row of
    // cmd::kRibbon. The two must therefore keep the same order. An unknown button gives a negative
    // index and runs nothing.
    int index = toolBar->GetButtons().indexOfSame(button);
    if (index >= 0 && index < cmd::kNumButtons) sink->RunCommand(cmd::kRibbon[index].command);
}

void UIManager::EnableRibbonButton(int index, int on) {
    VANTREL_ASSERT(toolBar);
    if (index < 0 || index >= cmd::kNumButtons) return;
    // Reduced to exactly 0 or 1 so that it can be compared with the button's state. An update that
    // changes nothing then leaves the button alone.
    int wanted = on && sink && sink->HasCommand(cmd::kRibbon[index].command) ? 1 : 0;
    if (toolBar->GetButtonState(index) != wanted) toolBar->SetButtonState(index, wanted);
}

int UIManager::IsRibbonButtonEnabled(int index) const {
    return toolBar ? toolBar->GetButtonState(index) : 0;
}

void UIManager::PressRibbonButton(int index) {
    VANTREL_ASSERT(toolBar);
    if (toolBar->GetButtonState(index)) toolBar->FindButton(index);
}

void UIManager::ReleaseRibbonButton(int index) {
    VANTREL_ASSERT(toolBar);
    if (toolBar->GetButtonState(index)) toolBar->ReleaseButton(index);
}

void UIManager::SetButtonMomentary(int index, int flag) {
    if (ResourceButton* b = toolBar ? toolBar->ButtonAt(index) : nullptr) b->SetMomentary(flag);
}

void UIManager::SetRibbonHelpTexts() {
    if (!toolBar) return;
    for (int i = 0; i < cmd::kNumButtons; ++i)
        if (ResourceButton* b = toolBar->ButtonAt(i)) {
            const int command = cmd::kRibbon[i].command;
            b->setStatusText(win32::loadString(command));
            // The tooltip comes from the menu item, so the menu should be loaded before the ribbon
            // is created. Otherwise the status text is used as the name.
            b->setToolTip(CommandName(command));
        }
}

std::string UIManager::CommandName(int command) const {
    // The menu item's text without its mnemonic, dots and accelerator.
    std::string name;
    if (VMenuItem* item = FindItem(command)) {
        const std::string text = item->text();
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\t') break;
            // A single "&" is dropped, while of a doubled one the first stays and the second goes:
            // "A && B" becomes "A & B". An "&" at the very end is kept.
            if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
            name += text[i];
        }
        while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    }
    // A command of the ribbon alone is named by its status text.
    return name.empty() ? win32::loadString(command) : name;
}

// --- dynamic menus

VPopupMenu* UIManager::DynamicMenu(int menuPosition) const {
    // Gives the first sub-menu of the menu at this position, counted from 0, so the order of
    // sub-menus in the resource matters. A position out of range, or a menu without sub-menus,
    // gives null.
    if (!menu || menuPosition < 0 || menuPosition >= static_cast<int>(menu->popups().size()))
        return nullptr;
    const auto& subs = menu->popups()[menuPosition]->popups();
    return subs.empty() ? nullptr : subs.front().get();
}

void UIManager::RebuildDynamicMenu(int menuPosition, const std::vector<std::string>& texts,
                                   int helpContext, std::function<void(int)> callback,
                                   int firstId) {
    VANTREL_ASSERT(menu);
    VPopupMenu* dyn = DynamicMenu(menuPosition);
    VANTREL_ASSERT(dyn && dyn->isA(&VPopupMenuCls));
    while (dyn->itemCount() > 0) dyn->removeItem(dyn->itemAt(0)->id());
    const std::string status = win32::loadString(helpContext);
    auto add = [&](int id, const std::string& text) {
        VMenuItem* item = dyn->addItem(id, text);
        item->setStatusText(status);
        // F1 on the item opens the topic its status text names.
        item->setHelpContext(helpContext);
        return item;
    };
    if (texts.empty()) {
        // The placeholder takes firstId but gets no callback.
        add(firstId, win32::loadString(859))->enable(false);
        return;
    }
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        // Three texts use firstId to firstId + 2, so that whole range has to be free of other
        // commands.
        VMenuItem* item = add(firstId + i, texts[i]);
        // The entry is known by its index, never by parsing its text.
        item->setCallback([callback, i] {
            if (callback) callback(i);
        });
        item->enable(true);
    }
}

// --- recent projects

std::string UIManager::RecentItemText(int number, const std::string& path) {
    // The leading "&" makes the number's first digit the mnemonic. For example, 2 and "A&B" give
    // "&2 A&&B", and from 10 on the mnemonic is 1 again.
    std::string text = "&" + std::to_string(number) + " ";
    for (char c : path) {
        text += c;
        if (c == '&') text += '&';
    }
    return text;
}

void UIManager::LoadRecentProjects() {
    const Preferences& prefs = Preferences::Global();
    int n = prefs.GetInt("NumRecentProjects", 0, kRecentSection);
    // A damaged count stays harmless: 12 is read as 9, and -1 as 0.
    n = std::clamp(n, 0, kMaxRecentProjects);
    recent.clear();
    std::vector<std::string> texts;
    for (int i = 1; i <= n; ++i) {
        std::string key = "Project" + std::to_string(i);
        // A missing key adds an empty entry and is not skipped, so the menu index and the index in
        // `recent` stay the same.
        recent.push_back(prefs.GetString(key.c_str(), "", kRecentSection).str());
        texts.push_back(RecentItemText(i, recent.back()));
    }
    RebuildDynamicMenu(
        0, texts, ids::kHelpRecentProject, [this](int i) { OnRecentProject(i); },
        cmd::kFirstRecentId);
}

void UIManager::SetRecentProjectsClient(std::function<void(const std::string&)> client) {
    VANTREL_ASSERT(client);
    recentClient = std::move(client);
    // The first load happens here, so the menu must already be set.
    LoadRecentProjects();
}

void UIManager::AddRecentProject(const char* path) {
    VANTREL_ASSERT(path);
    Preferences& prefs = Preferences::Global();
    // This wider limit only stops a damaged count from causing an endless scan. The loop ends by
    // itself once the list holds nine paths.
    int n = std::clamp(prefs.GetInt("NumRecentProjects", 0, kRecentSection), 0, 1000);
    std::vector<std::string> list{path};
    for (int j = 1; j <= n && static_cast<int>(list.size()) < kMaxRecentProjects; ++j) {
        std::string key = "Project" + std::to_string(j);
        std::string stored = prefs.GetString(key.c_str(), "", kRecentSection).str();
        // Leaves out the older entry of the same path, so opening it again moves it to the front:
        // with A, B, C stored, adding B gives B, A, C.
        if (stored != path) list.push_back(stored);
    }
    // Writing starts only after all the old entries are read, because the new first path
    // overwrites the key of the old one.
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        std::string key = "Project" + std::to_string(i + 1);
        prefs.PutString(key.c_str(), list[i].c_str(), kRecentSection);
    }
    prefs.PutInt("NumRecentProjects", static_cast<int>(list.size()), kRecentSection);
    if (recentClient) ReloadRecentProjectsLater();
}

void UIManager::ReloadRecentProjectsLater() {
    if (!recentTimer) recentTimer = std::make_unique<VTimer>();
    recentTimer->setCallback([this] { LoadRecentProjects(); });
    recentTimer->start(0, false);
}

void UIManager::OnRecentProject(int index) {
    VANTREL_ASSERT(index >= 0 && index < kMaxRecentProjects);
    // The assertion covers the range a menu entry can have. An index within it but past the
    // current list, such as 5 with three projects, is ignored.
    if (index >= static_cast<int>(recent.size())) return;
    // A copy: the open may rebuild the list under the call.
    std::string path = recent[index];
    if (recentClient) recentClient(path);
}

// --- open windows

void UIManager::SetOpenWindows(const std::vector<std::string>& titles,
                               std::function<void(int)> client) {
    // The entries call through this member, so it is replaced before the menu is refilled. Their
    // texts count from 1, but the client gets an index from 0.
    windowsClient = std::move(client);
    std::vector<std::string> texts;
    for (int i = 0; i < static_cast<int>(titles.size()); ++i)
        texts.push_back(RecentItemText(i + 1, titles[i]));
    RebuildDynamicMenu(
        6, texts, ids::kHelpActivateWindow,
        [this](int i) {
            if (windowsClient) windowsClient(i);
        },
        cmd::kFirstWindowId);
}

// --- status bar and client area

void UIManager::CreateStatusBar() {
    VANTREL_ASSERT(appView);
    statusBar = new StatusBar(appView);
}

void UIManager::SetChildStatusContents(StatusContents* contents, int on) {
    // The remembered contents may belong to a child that is going away, so they are dropped before
    // anything else, even when there is no status bar.
    savedContents = nullptr;
    if (!statusBar) return;
    if (on) {
        // Each contents pointer is listed once, so turning the same child on twice adds nothing.
        if (std::find(childContents.begin(), childContents.end(), contents) == childContents.end())
            childContents.push_back(contents);
        statusBar->SetContents(contents);
    } else {
        childContents.erase(std::remove(childContents.begin(), childContents.end(), contents),
                            childContents.end());
        statusBar->SetContents(nullptr);
    }
    statusBar->ContentsChanged();
}

void UIManager::ShowTextStatus(StatusContents* contents, int on) {
    if (!statusBar) return;
    if (on) {
        StatusContents* shown = statusBar->GetContents();
        // Only contents that are not a text line are remembered. If a second text replaces a first
        // one, the child's contents from before both are still what comes back when the text is
        // turned off.
        if (shown && !shown->isA(&TextStatusBarCls)) savedContents = shown;
        statusBar->SetContents(contents);
    } else {
        // With nothing remembered this sets null and leaves the bar without contents.
        statusBar->SetContents(savedContents);
    }
    statusBar->ContentsChanged();
}

void UIManager::LayoutClient() {
    if (appView) appView->layoutClient();
}

void UIManager::ResizeBars(int width) {
    if (statusBar) statusBar->ParentResized();
    // Only the width follows the window; the ribbon's height is fixed.
    if (toolBar) toolBar->resize(width, cmd::kRibbonHeight);
}
