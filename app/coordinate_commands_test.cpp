// The main view's Object Properties, Scale/Rotate and Measure commands as a
// person uses them from the menu.
#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "features/material.h"
#include "fitting/affine_3_point.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/views/v_ord_collect.h"
#include "projectui/affinedlg.h"
#include "projectui/measure.h"
#include "projectui/three_point.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"

namespace t = vantrel::testing;

namespace {

class CoordinateCommands : public apptest::AppTest {
  protected:
    XqView& Open(bool withPhotograph) {
        XqView& v = Make();
        auto* project = new Project();
        if (withPhotograph)
            project->GetPhotoCollection()->AddPhotograph(new Photograph("/p/a.jpg"));
        v.SetProject(project);
        return v;
    }
};

TEST_F(CoordinateCommands, TheCommandsFollowTheProjectsState) {
    Make();
    for (int command : {ids::kCmdObjectProperties, ids::kCmdScaleRotate, ids::kCmdMeasure})
        EXPECT_FALSE(Enabled(command)) << command;
    Open(false);
    EXPECT_TRUE(Enabled(ids::kCmdObjectProperties));
    EXPECT_TRUE(Enabled(ids::kCmdMeasure));
    EXPECT_FALSE(Enabled(ids::kCmdScaleRotate));  // no photographs
    Open(true);
    EXPECT_TRUE(Enabled(ids::kCmdScaleRotate));
}

TEST_F(CoordinateCommands, ObjectPropertiesSetsTheMaterialOfNewObjects) {
    XqView& v = Open(false);
    auto* steel = new Material();
    steel->SetName("Steel");
    v.GetProject()->GetMaterials()->add(steel);
    User().onDialog("ObjectProperties", [](t::DialogDriver& d) {
        EXPECT_TRUE(d.isChecked(ids::kScopeFirst + 2));  // nothing selected: new objects
        d.selectComboEntry(ids::kPropertiesMaterial, 1);
        d.press(ids::kPropertiesOk);
    });
    Fire(ids::kCmdObjectProperties);
    EXPECT_EQ(0, User().pendingHandlers());
    EXPECT_EQ(v.GetProject()->GetCurrentMaterial(), steel);
    EXPECT_EQ(1, v.IsModified());
}

TEST_F(CoordinateCommands, ScaleRotateOpensTheDialogOfTheTransformInForce) {
    XqView& v = Open(true);
    Fire(ids::kCmdScaleRotate);
    ASSERT_NE(v.GetScaleRotateDialog(), nullptr);
    EXPECT_FALSE(v.GetScaleRotateDialog()->isHidden());
    EXPECT_TRUE(v.GetThreePointDialog()->isHidden());
    EXPECT_EQ(1, v.IsModified());

    // "3 Point" hands over in place, and back.
    t::DialogDriver axes(v.GetScaleRotateDialog());
    axes.chooseRadio(ids::kTypeThreePoint);
    EXPECT_TRUE(v.GetScaleRotateDialog()->isHidden());
    EXPECT_FALSE(v.GetThreePointDialog()->isHidden());
    t::DialogDriver three(v.GetThreePointDialog());
    EXPECT_TRUE(three.isChecked(ids::kTypeThreePoint));
    three.chooseRadio(ids::kTypeScaleRotate);
    EXPECT_FALSE(v.GetScaleRotateDialog()->isHidden());
    EXPECT_TRUE(v.GetThreePointDialog()->isHidden());
    EXPECT_TRUE(axes.isChecked(ids::kTypeScaleRotate));
    axes.press(ids::kAxesCancel);

    auto* transform = new Affine3Point();
    transform->SetType(3);
    v.GetProject()->SetAffine3PointTransform(transform);
    Fire(ids::kCmdScaleRotate);
    EXPECT_TRUE(v.GetScaleRotateDialog()->isHidden());
    EXPECT_FALSE(v.GetThreePointDialog()->isHidden());
}

TEST_F(CoordinateCommands, MeasureIsUiModeEightAndClosingItLeavesTheMode) {
    XqView& v = Open(false);
    Fire(ids::kCmdMeasure);
    EXPECT_EQ(8, v.GetUiMode());
    ASSERT_NE(v.GetMeasureDialog(), nullptr);
    EXPECT_FALSE(v.GetMeasureDialog()->isHidden());
    Fire(ids::kCmdMeasure);  // again: still shown
    EXPECT_FALSE(v.GetMeasureDialog()->isHidden());
    t::DialogDriver(v.GetMeasureDialog()).press(ids::kMeasureClose);
    EXPECT_EQ(0, v.GetUiMode());
    EXPECT_TRUE(v.GetMeasureDialog()->isHidden());
    Fire(ids::kCmdMeasure);
    v.SelectItemsMode();
    EXPECT_TRUE(v.GetMeasureDialog()->isHidden());
    // Closing the project takes the tool dialogs with it.
    v.CloseProject();
    EXPECT_EQ(v.GetMeasureDialog(), nullptr);
}

}  // namespace
