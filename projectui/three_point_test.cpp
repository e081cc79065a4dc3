/*
 * Drives the three-point dialog as a user would and checks what it leaves behind. The fixture
 * fills a project with four points and opens the dialog on a fake selection view; a driver then
 * presses buttons and types targets. Picks reach the dialog through the view's list of picked ids,
 * and results are read back from the project's transform, the view's highlights and the recorded
 * message boxes. A test that changes the project's units or transforms calls SetProject again, so
 * that the dialog starts from the new state.
 */
#include "projectui/three_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "features/object_point.h"
#include "fitting/affine.h"
#include "fitting/affine_3_point.h"
#include "model/project.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "projectui/dialog_test_support.h"
#include "projectui/fake_selection_view.h"
#include "resources/resource_ids.h"
#include "services/units.h"

namespace t = vantrel::testing;

namespace {

// Row i becomes the point with id i + 1. Rows 1 and 2 differ by (3, 0.5, 0.5), and the first three
// rows do not lie on one line, so they can fix a frame. The fourth is a spare for the replacing
// and cancelling tests.
const double kModel[4][3] = {{1.0, 2.0, 3.0}, {4.0, 2.5, 3.5}, {2.0, 6.0, 2.0}, {3, 3, 9}};

class ThreePoints : public project_test::ProjectDialogTest {
  protected:
    void SetUp() override {
        ProjectDialogTest::SetUp();
        view = std::make_unique<project_test::FakeSelectionView>(main.get());
        for (int i = 0; i < 4; ++i) {
            auto* p = new ObjectPoint(project->GetObjectPoints(), i + 1, nullptr);
            p->SetApproximation(Point3DRandom(RandomVariable(kModel[i][0]),
                                              RandomVariable(kModel[i][1]),
                                              RandomVariable(kModel[i][2])));
            project->GetObjectPoints()->add(p);
        }
        // Committed before the dialog opens, so that adding the points is not still pending when a
        // test uses the undo agent.
        agent.Commit();
        dialog = std::make_unique<ThreePoint>(view.get());
        dialog->SetProject(project.get());
        dialog->SetType(3);
        dialog->Show();
        driver = std::make_unique<t::DialogDriver>(dialog.get());
    }
    // The driver was built on the dialog and the dialog on the view, so the driver goes first. The
    // view is left to the fixture's own destruction.
    void TearDown() override {
        driver.reset();
        dialog.reset();
        ProjectDialogTest::TearDown();
    }
    // Replaces the whole pick with one id before pressing, as the button accepts exactly one
    // point. i runs from 0 to 2 and relies on the three button ids being consecutive.
    void Define(int i, long id) {
        view->picked = {id};
        driver->press(ids::kDefinePoint1 + i);
    }
    // Fills the fields in the order x, y, z of point 1, then of points 2 and 3: entry 3 * point +
    // axis, so entry 7 is the y of the third point. The list must hold nine entries.
    void Type(const std::vector<const char*>& nine) {
        for (int i = 0; i < 9; ++i) driver->setText(ids::kTarget1X + i, nine[i]);
    }
    std::unique_ptr<project_test::FakeSelectionView> view;
    std::unique_ptr<ThreePoint> dialog;
    std::unique_ptr<t::DialogDriver> driver;
};

TEST_F(ThreePoints, ThePickedPointsLandOnTheTypedCoordinates) {
    // With feet as the project's unit, a bare number is read as feet, while the targets below that
    // carry their own unit must keep it.
    Units feet;
    feet.SetUnit(Units::kFeet);
    project->SetUnits(feet);
    dialog->SetProject(project.get());
    dialog->SetType(3);
    Define(0, 1);
    Define(1, 2);
    Define(2, 3);
    EXPECT_TRUE(view->Highlighted(1) && view->Highlighted(2) && view->Highlighted(3));
    // Targets at the same distances as the model points (feet as typed).
    const double d12 = std::sqrt(9 + 0.25 + 0.25);
    // The fourth entry is left empty here because the computed distance is typed into it below.
    Type({"0", "0", "0", "", "0", "0", "0", "0", "0"});
    char x2[32];
    // Twelve decimals keep the rounding of the typed distance, about 3.082 m, far below the 1e-8
    // tolerance used further down.
    std::snprintf(x2, sizeof x2, "%.12f m", d12);
    driver->setText(ids::kTarget1X + 3, x2);
    driver->setText(ids::kTarget1X + 6, "1 m");
    driver->setText(ids::kTarget1X + 7, "12 in");
    driver->screenshot("three_point");
    driver->press(ids::kAxesOk);
    ASSERT_TRUE(dialog->isHidden());
    Affine3Point* stored = project->GetAffine3PointTransform();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(project->GetActiveTransform(), stored);
    // ConvertPoint changes its argument in place, so p1 and p2 hold model coordinates before the
    // calls and target coordinates after them.
    Point3DDouble p1(kModel[0][0], kModel[0][1], kModel[0][2]);
    Point3DDouble p2(kModel[1][0], kModel[1][1], kModel[1][2]);
    ASSERT_EQ(stored->ConvertPoint(p1), 1);
    ASSERT_EQ(stored->ConvertPoint(p2), 1);
    const double size = 10.0;
    EXPECT_NEAR(p1.norm(), 0.0, 1e-9 * size);
    // Point 2 can land exactly because its target is as far from point 1's as the model points are
    // apart. Point 3's target is about 1.04 from the origin against about 4.24 in the model, so
    // its landing is not checked.
    EXPECT_NEAR(p2(1), d12, 1e-9 * size);
    EXPECT_NEAR(p2(2), 0.0, 1e-9 * size);
    EXPECT_NEAR(p2(3), 0.0, 1e-9 * size);
    for (long id : {1, 2, 3})
        EXPECT_TRUE(project->FindObjectPoint(static_cast<int>(id))->IsUsedByTransform());
    EXPECT_FALSE(view->Highlighted(1));

    // Opened again, it shows the targets in the project's unit.
    dialog->SetProject(project.get());
    // The 12 in typed before comes back as one foot: the entry is kept as a length, not as the
    // text typed.
    EXPECT_EQ(driver->text(ids::kTarget1X + 7), "1.0000 ft");
    EXPECT_TRUE(driver->isChecked(ids::kShowPoint1));
}

// Referencing that merges a point of the frame into another leaves an undo
// record naming the project's transform. OK replaces that transform: the
// record is committed first, or an undo would write into the freed one.
TEST_F(ThreePoints, OkCommitsTheUndoOfTheTransformItReplaces) {
    view->agent = &agent;
    auto point = [this](int id) { return project->FindObjectPoint(id); };
    auto* old = new Affine3Point();
    old->SetObjectPoints(point(1), point(2), point(3));
    old->SetTargetPoints(Point3DDouble(0, 0, 0), Point3DDouble(1, 0, 0), Point3DDouble(0, 1, 0));
    old->SetType(3);
    project->SetAffine3PointTransform(old);
    // This leaves the undo record: the old transform now holds points 1, 2 and 4.
    old->ReplaceObjectPoint(point(3), point(4));
    dialog->SetProject(project.get());
    // Only the third point is picked again; points 1 and 2 come from the transform that SetProject
    // has just loaded.
    Define(2, 3);
    Type({"0", "0", "0", "1", "0", "0", "0", "2", "0"});
    driver->press(ids::kAxesOk);
    ASSERT_TRUE(dialog->isHidden());
    EXPECT_EQ(view->commits, 1);
    // The old pointer serves only as an address to compare with; it must not be followed once the
    // transform is replaced.
    ASSERT_NE(project->GetAffine3PointTransform(), old);
    agent.Undo();
    ObjectPoint* op[3] = {};
    project->GetAffine3PointTransform()->GetObjectPoints(op[0], op[1], op[2]);
    EXPECT_EQ(op[2], point(3));
}

TEST_F(ThreePoints, RefusalsLeaveTheDialogOpenAndTheProjectUnchanged) {
    // In order: a missing point, one point used twice, two targets that are equal once converted
    // (1 m and 100 cm), text without a number, a malformed number with a good unit, and an empty
    // field.
    struct Case {
        std::vector<long> points;
        std::vector<const char*> targets;
        int message;
    } cases[] = {
        {{1, 2}, {"0", "0", "0", "1", "0", "0", "0", "1", "0"}, ids::kThreePointsNeeded},
        {{1, 1, 3}, {"0", "0", "0", "1", "0", "0", "0", "1", "0"}, ids::kThreePointsNeeded},
        {{1, 2, 3}, {"0", "0", "0", "1 m", "0", "0", "100 cm", "0", "0"}, ids::kSameTargets},
        {{1, 2, 3}, {"0", "0", "0", "abc", "0", "0", "0", "1", "0"}, ids::kBadUnit},
        {{1, 2, 3}, {"0", "0", "0", "1.2.3 m", "0", "0", "0", "1", "0"}, ids::kBadNumber},
        {{1, 2, 3}, {"0", "0", "", "1", "0", "0", "0", "1", "0"}, ids::kBadUnit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets[3]);
        // Loads the project afresh, so that picks from the case before do not fill in for missing
        // ones.
        dialog->SetProject(project.get());
        for (int i = 0; i < static_cast<int>(c.points.size()); ++i) Define(i, c.points[i]);
        Type(c.targets);
        // The boxes add up over the loop and two messages are expected twice, so the count is
        // compared with the one before OK.
        const int before = user.boxes().countString(c.message);
        driver->press(ids::kAxesOk);
        EXPECT_EQ(user.boxes().countString(c.message) - before, 1) << c.message;
        EXPECT_FALSE(dialog->isHidden());
        EXPECT_EQ(project->GetAffine3PointTransform(), nullptr);
    }
}

TEST_F(ThreePoints, DefineNeedsExactlyOnePointAndShowFollowsItsBox) {
    // Two picked points are one too many: the dialog asks again and the show box stays disabled,
    // as no point was defined.
    view->picked = {1, 2};
    driver->press(ids::kDefinePoint1);
    EXPECT_EQ(user.boxes().countString(ids::kSelectPoints), 1);
    EXPECT_FALSE(driver->isEnabled(ids::kShowPoint1));
    Define(0, 1);
    // Two slots may hold the same point while picking; its highlight must last until both of their
    // boxes are cleared.
    Define(1, 1);
    driver->check(ids::kShowPoint1, false);
    EXPECT_TRUE(view->Highlighted(1));  // still shown by point 2's box
    driver->check(ids::kShowPoint1 + 1, false);
    EXPECT_FALSE(view->Highlighted(1));
}

TEST_F(ThreePoints, APointDeletedWhileOpenIsNeverUsed) {
    Define(0, 1);
    Define(1, 2);
    Define(2, 3);
    // The dialog keeps ids, not pointers, so after the removal it must find that id 2 no longer
    // leads to a point.
    project->GetObjectPoints()->removeSame(project->FindObjectPoint(2));
    agent.Commit();
    Type({"0", "0", "0", "1", "0", "0", "0", "1", "0"});
    // Clearing the box of a deleted point must also cope with a failed lookup.
    driver->check(ids::kShowPoint1 + 1, false);
    driver->press(ids::kAxesOk);
    EXPECT_EQ(user.boxes().countString(ids::kThreePointsNeeded), 1);
    EXPECT_EQ(project->GetAffine3PointTransform(), nullptr);
}

TEST_F(ThreePoints, NoneStoresATypeZeroTransformAndTheAxesFollow) {
    project->SetAxesTransform(new Affine());
    // A type other than 0, so that the change made by OK can be seen.
    project->GetAxesTransform()->SetType(2);
    dialog->SetProject(project.get());
    driver->chooseRadio(ids::kTypeNone);
    Define(0, 1);
    Define(1, 2);
    Define(2, 3);
    Type({"0", "0", "0", "1", "0", "0", "0", "1", "0"});
    driver->press(ids::kAxesOk);
    ASSERT_NE(project->GetAffine3PointTransform(), nullptr);
    EXPECT_EQ(project->GetAffine3PointTransform()->GetType(), 0);
    EXPECT_EQ(project->GetAxesTransform()->GetType(), 0);
}

TEST_F(ThreePoints, TypeButtonsHandOverAndCancelKeepsTheProject) {
    driver->chooseRadio(ids::kTypeScale);
    EXPECT_EQ(view->toScaleRotate, 1);
    driver->chooseRadio(ids::kTypeScaleRotate);
    EXPECT_EQ(view->toScaleRotateFull, 1);
    // The three ways out are the Cancel button, the Escape key (0x1B) and the window's close box.
    // Each must hide the dialog, drop the highlight and store nothing.
    for (int how = 0; how < 3; ++how) {
        dialog->SetProject(project.get());
        dialog->Show();
        Define(0, 4);
        if (how == 0) driver->press(ids::kAxesCancel);
        if (how == 1) t::typeKey(dialog.get(), 0x1B);
        if (how == 2) driver->closeBox();
        EXPECT_TRUE(dialog->isHidden());
        EXPECT_FALSE(view->Highlighted(4));
        EXPECT_EQ(project->GetAffine3PointTransform(), nullptr);
    }
}

}  // namespace
