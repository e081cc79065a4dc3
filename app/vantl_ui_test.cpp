/*
 * Drives the UI state machine through a real view and checks what ends up enabled. The fixture
 * builds a view whose commands are recorded instead of run and brings it into a named state; the
 * main test then compares items, buttons and keys with a table and fires the enabled ones to see
 * that exactly the right command arrives. Expected sets are cut down to commands that have a
 * handler. Further tests compare the menu resource with the command list, check the ribbon's
 * geometry and latching, and follow a modal state in and out.
 */
#include "app/vantl_ui.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/command_table.h"
#include "app/ui_manager.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_menu_bar.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_popup_menu.h"
#include "platform/win32/resources.h"
#include "platform/win32/rc_script.h"
#include "services/change_agent.h"
#include "windows/button_ribbon.h"
#include "windows/resource_button.h"
#include "windows/xq_mdi_view.h"
#include "resources/resource_ids.h"

namespace t = vantrel::testing;

namespace {

using apptest::AppTest;

// A main view whose commands are only recorded, so that every enabled
// entry can be triggered without running it.
class SpyView : public XqView {
  public:
    // Nothing is run, so firing an item leaves the state under test as it was.
    void RunCommand(int command) override { ran.push_back(command); }
    std::vector<int> ran;
};

// A child window of no particular kind.
class PlainChild : public XqMdiView {
  public:
    explicit PlainChild(VMdiAppView* parent) : XqMdiView(0, "UI_PVIEW", parent, "child") {}
    void RefreshUI() override {}
};

struct State {
    const char* name;
    std::set<int> items;    // enabled menu commands, as the state machine sets them
    std::set<int> buttons;  // enabled ribbon buttons
};

const std::set<int> kAlways = {121, 124, 112, 114, 115, 100};
// Added to kAlways once a project is open, with or without windows; the modal state lists its
// commands in full instead.
const std::set<int> kProject = {179, 148, 107, 129, 154, 181, 132, 135, 166,
                                196, 178, 152, 113, 173, 180, 193, 156};

std::set<int> Union(std::initializer_list<std::set<int>> sets) {
    std::set<int> out;
    for (const auto& s : sets) out.insert(s.begin(), s.end());
    return out;
}

class UiStateTest : public AppTest {
  protected:
    // The states build on each other: each one returns as soon as it is reached, so photographs
    // and modal go through the project state first, and modal also has a photograph.
    void Enter(const std::string& state) {
        SpyView& v = Spy();
        if (state == "no project") return;
        v.SetProject(NewProjectWithCamera());
        if (state == "project") return;
        if (state == "child" || state == "iconic child") {
            v.Frame()->show();
            // The view's destructor deletes the frame's children, so nothing here frees this one.
            auto* child = new PlainChild(v.Frame());
            child->show();
            v.Frame()->activate(child);
            t::drain();
            // Minimised only after it has been activated, so the state machine meets an active
            // child that is iconic and must treat it as none.
            if (state == "iconic child") child->minimize();
            t::drain();
            v.UpdateUI();
            return;
        }
        // Adding photographs is an undoable change: Undo comes on too.
        v.GetProject()->GetPhotoCollection()->AddPhotograph(new Photograph("/none/a.jpg"));
        if (state == "photographs") return;
        v.SetModal(1);
    }
    SpyView& Spy() {
        // Created on first use and then kept; a test that resets the view must clear this pointer
        // too.
        if (!spy) spy = &Make<SpyView>();
        return *spy;
    }
    UIManager& Ui() { return *Spy().GetUIManager()->GetUIManager(); }

    // What the state machine must show, less the commands this program
    // does not have yet (they stay grey everywhere).
    std::set<int> Existing(const std::set<int>& commands) {
        std::set<int> out;
        for (int c : commands)
            if (Spy().HasCommand(c)) out.insert(c);
        return out;
    }
    std::set<int> ExistingButtons(const std::set<int>& buttons) {
        std::set<int> out;
        // Buttons are known by index, so the ribbon table gives the command to ask about.
        for (int b : buttons)
            if (Spy().HasCommand(cmd::kRibbon[b].command)) out.insert(b);
        return out;
    }

    SpyView* spy = nullptr;
};

TEST_F(UiStateTest, EnabledItemsButtonsAndKeysPerStateAndEachReachesItsCommand) {
    const State states[] = {
        {"no project", kAlways, {0, 1}},
        {"project", Union({kAlways, kProject}), {0, 1, 2, 5, 6, 15}},
        // Delete stays grey with a child of no kind, and so does its key.
        {"child",
         Union({kAlways, kProject, {136, 160, 139, 106, 103, 117, 170, 146}}),
         {0, 1, 2, 5, 6, 7, 15}},
        {"iconic child", Union({kAlways, kProject}), {0, 1, 2, 5, 6, 15}},
        {"photographs", Union({kAlways, kProject, {123, 153, 144, 140}}), {0, 1, 2, 3, 5, 6, 15}},
        {"modal", {114, 115, 100, 157, 178, 123, 153}, {3}},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        // Each state starts from a new view, so nothing enabled by the last one can leak in. Ui()
        // would use a dead view if spy were kept.
        view.reset();
        spy = nullptr;
        Enter(state.name);
        UIManager& ui = Ui();
        std::set<int> items;
        // The list ends at -1 and holds 0 for a separator, so only positive entries are commands.
        for (const int* c = cmd::kMenuCommands; *c != -1; ++c)
            if (*c > 0 && ui.IsItemEnabled(*c)) items.insert(*c);
        EXPECT_EQ(items, Existing(state.items));
        std::set<int> buttons;
        for (int b = 0; b < cmd::kNumButtons; ++b)
            if (ui.IsRibbonButtonEnabled(b)) buttons.insert(b);
        EXPECT_EQ(buttons, ExistingButtons(state.buttons));
        EXPECT_TRUE(ui.IsItemChecked(ids::kCmdAutoActivate));

        // Every key follows its command; the arrows and Escape are always on.
        VantlUI& machine = *Spy().GetUIManager();
        VKeyTable* keys = VNotifier::instance()->globalKeys();
        ASSERT_NE(keys, nullptr);
        for (int k = 0; k < cmd::kNumKeys; ++k) {
            bool on = k < cmd::kNumFixedKeys || ui.IsItemEnabled(cmd::kKeyCommands[k]);
            // Keys are checked twice, in the machine's own record and in the global table that the
            // test fires them from.
            EXPECT_EQ(machine.IsKeyInstalled(k), on ? 1 : 0) << "key " << k;
            EXPECT_EQ(keys->contains(cmd::kKeyCodes[k]), on) << "key " << k;
        }

        // Each enabled item, button and command key reaches its command.
        for (int c : items) {
            Spy().ran.clear();
            ui.FindItem(c)->fire();
            EXPECT_EQ(Spy().ran, std::vector<int>{c}) << "item " << c;
        }
        for (int b : buttons) {
            Spy().ran.clear();
            // The point (4, 4) lies inside a button, and the event loop is drained before the
            // record is read.
            t::click(ui.GetRibbon()->ButtonAt(b), 4, 4);
            t::drain();
            EXPECT_EQ(Spy().ran, std::vector<int>{cmd::kRibbon[b].command}) << "button " << b;
        }
        for (int k = cmd::kNumFixedKeys; k < cmd::kNumKeys; ++k) {
            Spy().ran.clear();
            keys->fire(cmd::kKeyCodes[k]);
            // A grey command's key must run nothing, so the expected list then stays empty.
            std::vector<int> expected;
            if (ui.IsItemEnabled(cmd::kKeyCommands[k])) expected.push_back(cmd::kKeyCommands[k]);
            EXPECT_EQ(Spy().ran, expected) << "key " << k;
        }
    }
}

// Flattens the menu resource in order: a popup adds only its children, a separator adds 0, and -1
// closes the list. The closing -1 makes a command left over at the end of the table show up as
// well.
TEST_F(UiStateTest, MenuResourceMatchesTheCommandListAndHelpTexts) {
    UIManager& ui = Ui();
    std::vector<int> fromMenu;
    std::function<void(const std::vector<win32::rc::MenuItem>&)> walk =
        [&](const std::vector<win32::rc::MenuItem>& items) {
            for (const auto& it : items) {
                if (it.kind == win32::rc::MenuItem::Popup)
                    walk(it.items);
                else
                    fromMenu.push_back(it.kind == win32::rc::MenuItem::Separator ? 0 : it.id);
            }
        };
    walk(win32::findMenu("UM_STANDARD")->items);
    fromMenu.push_back(-1);
    EXPECT_EQ(fromMenu, std::vector<int>(cmd::kMenuCommands, cmd::kMenuCommands + fromMenu.size()));
    EXPECT_EQ(ui.FindItem(ids::kCmdOpenProject)->statusText(), "Open an existing project.");
    EXPECT_EQ(ui.GetRibbon()->ButtonAt(22)->statusText(), win32::loadString(159));
    // Tooltips name the command as its menu item does; the status text stays.
    for (auto [button, name] : std::vector<std::pair<int, std::string>>{{1, "Open Project"},
                                                                        {3, "Open Photographs"},
                                                                        {8, "Mark Points"},
                                                                        {22, "Reference Mode"}})
        EXPECT_EQ(ui.GetRibbon()->ButtonAt(button)->toolTip(), name) << button;
    for (int b = 0; b < cmd::kNumButtons; ++b)
        EXPECT_FALSE(ui.GetRibbon()->ButtonAt(b)->toolTip().empty()) << b;
    const auto& popups = ui.GetMenu()->popups();
    ASSERT_EQ(popups.size(), 8u);
    EXPECT_EQ(popups[4]->id(), 2006);
}

TEST_F(UiStateTest, RibbonLayoutAndLatching) {
    UIManager& ui = Ui();
    ButtonRibbon* ribbon = ui.GetRibbon();
    // Neighbours step by 23 though a button is 24 wide, so their edges overlap by one pixel; steps
    // of 26 and 29 leave gaps.
    const int expectedX[cmd::kNumButtons] = {0,   23,  46,  75,  101, 127, 150, 179,
                                             208, 231, 254, 277, 300, 323, 346, 375,
                                             404, 427, 450, 473, 496, 525, 548};
    for (int b = 0; b < cmd::kNumButtons; ++b) {
        int x, y, w, h;
        ribbon->ButtonAt(b)->getRel(x, y, w, h);
        EXPECT_EQ(x, expectedX[b]) << b;
        EXPECT_EQ(w, b == 22 ? 48 : 24) << b;
        // Matches ResetRibbon: buttons latch from Select on, 7 here, and 16 is Zoom To Fit, its
        // one exception.
        bool momentary = b <= 6 || b == 16;
        EXPECT_EQ(ribbon->ButtonAt(b)->IsMomentary(), momentary ? 1 : 0) << b;
    }
    // 548 + 48 = 596, so the photo list starts right where the last button ends.
    EXPECT_EQ(expectedX[22] + 48, cmd::kPhotoListX);
}

TEST_F(UiStateTest, ModalStateKeepsTheWindowOpenAndRestoresTheMode) {
    SpyView& v = Spy();
    v.SetProject(NewProjectWithCamera());
    // Zoom In is mode 1. Going modal switches to panning, mode 6, and refuses to close; leaving it
    // brings mode 1 back and the window closes.
    v.ZoomInMode();
    v.SetModal(1);
    EXPECT_EQ(v.GetUiMode(), 6);
    EXPECT_EQ(v.QueryClose(), 1);
    EXPECT_FALSE(v.IsClosed());
    v.SetModal(0);
    EXPECT_EQ(v.GetUiMode(), 1);
    EXPECT_EQ(v.QueryClose(), 0);
    EXPECT_TRUE(v.IsClosed());
}

}  // namespace
