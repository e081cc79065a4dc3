// The Group Layer Names dialog is reached through Object Properties; its
// tests are there (object_properties_test.cpp). This file checks the dialog
// alone: a changed smooth flag is re-applied to the name's users.
#include "projectui/object_name_dlg.h"

#include <gtest/gtest.h>

#include "features/object_name.h"
#include "features/object_point.h"
#include "platform/views/v_ord_collect.h"
#include "projectui/dialog_test_support.h"
#include "projectui/fake_selection_view.h"
#include "resources/resource_ids.h"

namespace t = vantrel::testing;

namespace {

class ObjectNames : public project_test::ProjectDialogTest {};

TEST_F(ObjectNames, ClearingSmoothShadingChangesTheNameOnOkOnly) {
    project_test::FakeSelectionView view(main.get());
    auto* walls = new ObjectName(VString("Walls"));
    project->GetObjectNames()->add(walls);
    auto* point = new ObjectPoint(project->GetObjectPoints(), 1, nullptr);
    project->GetObjectPoints()->add(point);
    point->SetObjectName(walls);
    agent.Commit();
    for (int ok : {0, 1}) {
        user.onDialog("ObjectNameDlg", [&](t::DialogDriver& d) {
            EXPECT_EQ(d.text(ids::kNameField), "Default");
            EXPECT_FALSE(d.isEnabled(ids::kNameSmooth));
            d.selectListEntry(ids::kNameList, 1);
            EXPECT_TRUE(d.isChecked(ids::kNameSmooth));
            d.check(ids::kNameSmooth, false);
            if (ok) d.screenshot("object_names");
            d.press(ok ? ids::kNameOk : ids::kNameCancel);
        });
        ObjectNameDlg dialog(main.get(), &view, project.get());
        EXPECT_EQ(dialog.GetCurrent(), ok ? 1 : -1);
        EXPECT_EQ(walls->IsSmooth(), ok ? 0 : 1);
    }
    EXPECT_EQ(point->GetObjectName(), walls);
    EXPECT_EQ(view.suspended, 0);
}

}  // namespace
