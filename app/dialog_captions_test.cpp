// Every dialog template of the program shows its captions whole: no static
// text or button caption is cut by its control, in the fonts this system
// has. Each dialog is also saved as a screenshot for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/win32/resources.h"

namespace t = vantrel::testing;

TEST(DialogCaptions, NoTemplateCutsItsTexts) {
    VMdiAppView owner(VFrame(0, 0, 1000, 800));
    owner.show();
    int seen = 0;
    for (const win32::rc::Dialog& tpl : win32::resourceScripts().dialogs) {
        const std::string name = tpl.id.text();
        VDialog dialog(name, &owner);
        ++seen;
        const std::vector<std::string> cut = t::cutCaptions(&dialog);
        std::string list;
        for (const std::string& c : cut) list += "\n  " + c;
        EXPECT_TRUE(cut.empty()) << name << " cuts:" << list;
        if (!cut.empty() || std::getenv("VANTREL_DIALOG_SHOTS")) {
            dialog.showModeless();
            t::waitShown(&dialog);
            t::saveWindowPng(&dialog, "dialog_" + name);
            dialog.hide();
        }
    }
    EXPECT_GT(seen, 50);
}
