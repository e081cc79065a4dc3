/*
 * Tests the recent project list and the menus built from it. Paths go in through the UIManager and
 * come out in two views: the entries written to the settings, and the texts of the sub-menu, for
 * which the event loop is drained first. The rules checked are newest first, no duplicates, at
 * most nine entries, ampersands doubled for display, and a grey placeholder when a list is empty.
 */
#include "app/ui_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/vantl_ui.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/gui/v_popup_menu.h"

namespace {

using apptest::AppTest;

class RecentProjectsTest : public AppTest {
  protected:
    UIManager& Ui() {
        if (!view) Make();
        return *view->GetUIManager()->GetUIManager();
    }
    // Reads the settings directly, not through the UIManager, so a test sees what was really
    // saved. Keys count from 1: a count of 3 reads Project1 to Project3.
    std::vector<std::string> Stored() {
        std::vector<std::string> out;
        int n = settings->GetInt("NumRecentProjects", 0, "RecentProjects");
        for (int i = 1; i <= n; ++i)
            out.push_back(
                settings->GetString(("Project" + std::to_string(i)).c_str(), "", "RecentProjects")
                    .str());
        return out;
    }
    // The texts of the Open Recent Project sub-menu.
    std::vector<std::string> MenuTexts() {
        std::vector<std::string> out;
        // The menu follows the list once the event loop comes round.
        vantrel::testing::drain();
        VPopupMenu* recent = Ui().DynamicMenu(0);
        for (int i = 0; i < recent->itemCount(); ++i) out.push_back(recent->itemAt(i)->text());
        return out;
    }
};

TEST_F(RecentProjectsTest, MovesToTopKeepsOthersInOrderAndCaseDistinct) {
    UIManager& ui = Ui();
    for (const char* p : {"/p/a.zvr", "/p/b.zvr", "/p/c.zvr"}) ui.AddRecentProject(p);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"/p/c.zvr", "/p/b.zvr", "/p/a.zvr"}));
    ui.AddRecentProject("/p/a.zvr");
    EXPECT_EQ(Stored(), (std::vector<std::string>{"/p/a.zvr", "/p/c.zvr", "/p/b.zvr"}));
    ui.AddRecentProject("/p/A.zvr");
    EXPECT_EQ(Stored(), (std::vector<std::string>{"/p/A.zvr", "/p/a.zvr", "/p/c.zvr", "/p/b.zvr"}));
    EXPECT_EQ(MenuTexts(), (std::vector<std::string>{"&1 /p/A.zvr", "&2 /p/a.zvr", "&3 /p/c.zvr",
                                                     "&4 /p/b.zvr"}));
}

TEST_F(RecentProjectsTest, NeverMoreThanNineTheOldestDrops) {
    UIManager& ui = Ui();
    // Ten paths go in with the newest on top, so 10 ends up first, 1 falls off and 2 is last.
    for (int i = 1; i <= 10; ++i) ui.AddRecentProject(("/p/" + std::to_string(i) + ".zvr").c_str());
    std::vector<std::string> stored = Stored();
    ASSERT_EQ(stored.size(), 9u);
    EXPECT_EQ(stored.front(), "/p/10.zvr");
    EXPECT_EQ(stored.back(), "/p/2.zvr");
    EXPECT_EQ(MenuTexts().size(), 9u);
    // A hand-edited count above nine reads as nine.
    settings->PutInt("NumRecentProjects", 40, "RecentProjects");
    ui.AddRecentProject("/p/new.zvr");
    EXPECT_EQ(Stored().size(), 9u);
}

TEST_F(RecentProjectsTest, AmpersandShowsLiterallyAndTheEntryIsFoundByIndex) {
    std::vector<std::string> opened;
    UIManager& ui = Ui();
    ui.SetRecentProjectsClient([&](const std::string& path) { opened.push_back(path); });
    ui.AddRecentProject("/p/R&D 2.zvr");
    ui.AddRecentProject("/p/&3 x.zvr");
    EXPECT_EQ(MenuTexts(), (std::vector<std::string>{"&1 /p/&&3 x.zvr", "&2 /p/R&&D 2.zvr"}));
    // Item ids start at 5000 for the top entry, so 5001 is the R&D path added first. The client
    // gets the stored path, without the number or the doubled ampersand.
    ui.FindItem(5001)->fire();
    ui.FindItem(5000)->fire();
    EXPECT_EQ(opened, (std::vector<std::string>{"/p/R&D 2.zvr", "/p/&3 x.zvr"}));
}

TEST_F(RecentProjectsTest, EmptyListsShowOneGreyNone) {
    UIManager& ui = Ui();
    // Menu 0 is the one MenuTexts reads. No project was added, so it holds only the placeholder.
    for (int menu : {0, 6}) {
        VPopupMenu* dyn = ui.DynamicMenu(menu);
        ASSERT_NE(dyn, nullptr);
        ASSERT_EQ(dyn->itemCount(), 1);
        EXPECT_EQ(dyn->itemAt(0)->text(), "-none-");
        EXPECT_FALSE(dyn->itemAt(0)->isEnabled());
    }
}

}  // namespace
