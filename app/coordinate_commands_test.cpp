// The main view's Object Properties, Scale/Rotate and Measure commands as a
// person uses them from the menu.
#include <gtest/gtest.h>

#include <array>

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
    // Makes the view and gives it a fresh project. The photograph is optional because Scale/Rotate
    // is enabled only when the project has one.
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
    // At this point the view has no project, so all three commands must be disabled.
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
    // The script has to be registered before the command is fired, because it plays while the
    // dialog is open.
    User().onDialog("ObjectProperties", [](t::DialogDriver& d) {
        EXPECT_TRUE(d.isChecked(ids::kScopeFirst + 2));  // nothing selected: new objects
        // Steel is the only material added, yet it is picked at index 1, since the combo box has
        // another entry at index 0.
        d.selectComboEntry(ids::kPropertiesMaterial, 1);
        d.press(ids::kPropertiesOk);
    });
    Fire(ids::kCmdObjectProperties);
    // Zero pending handlers proves that the dialog really opened; otherwise the checks inside the
    // script would have been skipped unnoticed.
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
    // Opening the dialog is enough to mark the project modified; nothing has been chosen in it
    // yet.
    EXPECT_EQ(1, v.IsModified());

    // "3 Point" hands over in place, and back.
    t::DialogDriver axes(v.GetScaleRotateDialog());
    axes.chooseRadio(ids::kTypeThreePoint);
    EXPECT_TRUE(v.GetScaleRotateDialog()->isHidden());
    EXPECT_FALSE(v.GetThreePointDialog()->isHidden());
    t::DialogDriver three(v.GetThreePointDialog());
    // Both dialogs carry the same type radios, so the one that takes over must show its own type
    // as chosen, not the choice it was left with.
    EXPECT_TRUE(three.isChecked(ids::kTypeThreePoint));
    three.chooseRadio(ids::kTypeScaleRotate);
    EXPECT_FALSE(v.GetScaleRotateDialog()->isHidden());
    EXPECT_TRUE(v.GetThreePointDialog()->isHidden());
    EXPECT_TRUE(axes.isChecked(ids::kTypeScaleRotate));
    // Closes the pair before a new transform is set, so the next command has to choose the dialog
    // afresh.
    axes.press(ids::kAxesCancel);

    auto* transform = new Affine3Point();
    // With a transform of type 3 in the project, the same menu command goes straight to the 3
    // Point dialog.
    transform->SetType(3);
    v.GetProject()->SetAffine3PointTransform(transform);
    Fire(ids::kCmdScaleRotate);
    EXPECT_TRUE(v.GetScaleRotateDialog()->isHidden());
    EXPECT_FALSE(v.GetThreePointDialog()->isHidden());
}

// Each switch between the two dialogs shows the other one where the first
// stood, with the type chosen and the size of that type (the axes section
// only for Scale and Rotate), and hides the first.
TEST_F(CoordinateCommands, SwitchingDialogsKeepsTheirPlaceTypeAndSize) {
    XqView& v = Open(true);
    v.Frame()->resize(1000, 700);
    v.Frame()->show();
    Fire(ids::kCmdScaleRotate);
    Affinedlg* axes = v.GetScaleRotateDialog();
    ThreePoint* three = v.GetThreePointDialog();
    ASSERT_TRUE(axes && three);
    // Gives x, y, width and height in that order, so indexes 0 and 1 are the position and 3 is the
    // height.
    auto place = [](VWindow* w) {
        int x = 0, y = 0, width = 0, height = 0;
        w->getRel(x, y, width, height);
        return std::array<int, 4>{x, y, width, height};
    };
    struct Step {
        const char* what;
        bool fromAxes;  // the radio is chosen in the scale/rotate dialog
        int radio;
        bool axesShown;
        bool fullHeight;  // of the scale/rotate dialog
    };
    // The order matters: each step starts in the dialog that the step before left showing. The
    // fullHeight value is checked only in steps that end in the scale/rotate dialog, so in the two
    // 3 Point steps it has no effect.
    const Step steps[] = {
        {"3 Point from Scale Only", true, ids::kTypeThreePoint, false, false},
        {"Scale and Rotate from 3 Point", false, ids::kTypeScaleRotate, true, true},
        {"3 Point from Scale and Rotate", true, ids::kTypeThreePoint, false, true},
        {"Scale Only from 3 Point", false, ids::kTypeScale, true, false},
    };
    // Moves the dialog to a position of the test's own, which the switches must then carry along.
    axes->move(140, 90);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        VDialog* from = s.fromAxes ? static_cast<VDialog*>(axes) : three;
        VDialog* to = s.axesShown ? static_cast<VDialog*>(axes) : three;
        // Read before the radio is chosen, because the switch hides this dialog.
        const std::array<int, 4> was = place(from);
        t::DialogDriver(from).chooseRadio(s.radio);
        t::drain();
        EXPECT_TRUE(from->isHidden());
        EXPECT_FALSE(to->isHidden());
        EXPECT_TRUE(t::DialogDriver(to).isChecked(s.radio));
        const std::array<int, 4> now = place(to);
        EXPECT_EQ(now[0], was[0]);
        EXPECT_EQ(now[1], was[1]);
        if (s.axesShown) {
            // Compares two truths, so it also fails when the dialog is tall but should be short.
            // Scale and Rotate must have exactly the standard height, while Scale Only must have a
            // different one.
            EXPECT_EQ(now[3] == axes->GetStdHeight(), s.fullHeight) << now[3];
        }
    }
    // After two round trips the dialog is back at 140, 90, so no offset builds up from one switch
    // to the next.
    EXPECT_EQ(place(axes)[0], 140);
    EXPECT_EQ(place(axes)[1], 90);
}

// Covers three ways out of measuring: the Close button, a change to select mode and closing the
// project. The first two only hide the dialog, so it can still be queried; the last leaves the
// view without one.
TEST_F(CoordinateCommands, MeasureIsUiModeEightAndClosingItLeavesTheMode) {
    XqView& v = Open(false);
    Fire(ids::kCmdMeasure);
    EXPECT_EQ(8, v.GetUiMode());
    ASSERT_NE(v.GetMeasureDialog(), nullptr);
    EXPECT_FALSE(v.GetMeasureDialog()->isHidden());
    // Firing the command again must not act as a toggle that hides the dialog.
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
    // The getter returns null from here on, so a dialog pointer must not be kept across the
    // closing of a project.
    EXPECT_EQ(v.GetMeasureDialog(), nullptr);
}

}  // namespace
