/*
 * Drives the axes dialog through a scripted driver and a fake selection view, then checks what
 * reaches the project: the transform, its scale distance, its defining points and their use marks.
 * The fixture builds a project from five points whose user coordinates are known, so a stored
 * transform can be compared with the true answer. Each definition takes the same path: the ids go
 * into the fake view, then the button is pressed and the dialog takes them from there. Tests with
 * several rounds call SetProject and Show before each one, because a round may leave the dialog
 * hidden or holding rejected input.
 */
#include "projectui/affinedlg.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>
#include <memory>
#include <vector>

#include "features/object_point.h"
#include "fitting/affine.h"
#include "fitting/affine_3_point.h"
#include "model/project.h"
#include "model/project_test_support.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "projectui/dialog_test_support.h"
#include "projectui/fake_selection_view.h"
#include "resources/resource_ids.h"
#include "services/units.h"

namespace t = vantrel::testing;

namespace {

// Five points known in the user's frame; the model frame is that frame
// rotated, scaled by 1/2.5 and shifted. Point 1 is the origin, point 2 lies
// on the user's X axis and point 3 in the XY plane; points 1 and 4 are 5 m
// apart.
const double kUser[5][3] = {{0, 0, 0}, {3, 0, 0}, {1, 2, 0}, {0, 0, 5}, {2, -1, 4}};

class ScaleRotate : public project_test::ProjectDialogTest {
  protected:
    // The base fixture comes first because the view needs its main window and the points need its
    // project. The dialog is opened only after all five points are added and committed.
    void SetUp() override {
        ProjectDialogTest::SetUp();
        view = std::make_unique<project_test::FakeSelectionView>(main.get());
        // AngleAxisd needs a unit axis, hence normalized(). A slanted axis leaves no entry of the
        // matrix zero, so a swapped axis or a transposed matrix in the transform would show in the
        // coordinates.
        const Eigen::Matrix3d R =
            Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
        for (int i = 0; i < 5; ++i) {
            Eigen::Vector3d u(kUser[i][0], kUser[i][1], kUser[i][2]);
            // User lengths shrink by 2.5: points 1 and 4 are 5 apart in the user's frame and 5 /
            // 2.5 = 2 apart in the model. Typing 5 as their distance must therefore give back the
            // scale 5 / 2 = 2.5. Point 1 lands exactly on the shift (10, -4, 7).
            Eigen::Vector3d m = R * u / 2.5 + Eigen::Vector3d(10, -4, 7);
            // Ids start at 1 while the matrix columns start at 0: point 4 is column 3.
            auto* p = new ObjectPoint(project->GetObjectPoints(), i + 1, nullptr);
            p->SetApproximation(
                Point3DRandom(RandomVariable(m.x()), RandomVariable(m.y()), RandomVariable(m.z())));
            project->GetObjectPoints()->add(p);
            model.col(i) = m;
            userFrame.col(i) = u;
        }
        agent.Commit();
        dialog = std::make_unique<Affinedlg>(view.get());
        dialog->SetProject(project.get());
        dialog->Show();
        driver = std::make_unique<t::DialogDriver>(dialog.get());
    }
    // The driver points at the dialog, and the dialog at the view and the project, so they go in
    // that order, before the base fixture tears down.
    void TearDown() override {
        driver.reset();
        dialog.reset();
        ProjectDialogTest::TearDown();
    }
    ObjectPoint* Point(long id) { return project->FindObjectPoint(static_cast<int>(id)); }
    // The pick has to be in the view before the button is pressed, since the press makes the
    // dialog ask for it.
    void Pick(std::vector<long> ids, int button) {
        view->picked = std::move(ids);
        driver->press(button);
    }
    // Scale by points 1 and 4 (5 m), origin 1, X axis 2, Y axis 3.
    void DefineAll() {
        driver->chooseRadio(ids::kTypeScaleRotate);
        Pick({1, 4}, ids::kDefineScale);
        driver->setText(ids::kDistance, "5");
        Pick({1}, ids::kDefineOrigin);
        Pick({2}, ids::kDefineX);
        Pick({3}, ids::kDefineY);
    }
    // ConvertPoint overwrites its argument, so a fresh copy of the model point goes in and comes
    // back in user coordinates. The expected return of 1 is checked here for every caller.
    Point3DDouble Converted(BasicAffine* transform, int i) {
        Point3DDouble p(model(0, i), model(1, i), model(2, i));
        EXPECT_EQ(transform->ConvertPoint(p), 1);
        return p;
    }

    // Each of these three depends on the one before it; members are destroyed in reverse, so the
    // order also holds without TearDown.
    std::unique_ptr<project_test::FakeSelectionView> view;
    std::unique_ptr<Affinedlg> dialog;
    std::unique_ptr<t::DialogDriver> driver;
    // One point per column, the layout that Eigen::umeyama takes for its source and target sets.
    Eigen::Matrix<double, 3, 5> model, userFrame;
};

// Compares the stored transform with two references: the similarity fitted to all five pairs, and
// the user coordinates themselves. Point 5 is never picked, so its agreement shows that the
// transform also holds away from the points that define it.
TEST_F(ScaleRotate, StoredTransformMapsThePointsAsTheSimilarityOfTheirPairs) {
    DefineAll();
    EXPECT_TRUE(view->Highlighted(1) && view->Highlighted(2) && view->Highlighted(3));
    driver->screenshot("scale_rotate");
    driver->press(ids::kAxesOk);
    EXPECT_TRUE(dialog->isHidden());
    BasicAffine* active = project->GetActiveTransform();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetType(), BasicAffine::kScaleRotate);
    // The last argument asks for the scale as well; without it the fit would be a rigid motion and
    // miss the factor 2.5. The pairs are free of noise, so the fit reproduces the user frame up to
    // rounding.
    const Eigen::Matrix4d reference = Eigen::umeyama(model, userFrame, true);
    for (int i = 0; i < 5; ++i) {
        const Point3DDouble got = Converted(active, i);
        const Eigen::Vector3d want = (reference * model.col(i).homogeneous()).head<3>();
        for (int c = 0; c < 3; ++c) {
            // Point3DDouble counts its coordinates from 1, the Eigen vector from 0.
            EXPECT_NEAR(got(c + 1), want(c), 1e-9) << "point " << i + 1;
            EXPECT_NEAR(got(c + 1), kUser[i][c], 1e-9) << "point " << i + 1;
        }
    }
    // Point 1 serves both as scale point and as origin, so the five picks mark four points.
    for (long id : {1, 2, 3, 4}) EXPECT_TRUE(Point(id)->IsUsedByTransform()) << id;
    EXPECT_FALSE(view->Highlighted(1));
    EXPECT_GE(view->commits, 1);

    // The project file keeps it.
    std::unique_ptr<VObject> copy(project_test::ReadBytes(project_test::WriteBytes(project.get())));
    // The cast only looks at the object; copy keeps the ownership.
    auto* read = dynamic_cast<Project*>(copy.get());
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetActiveTransform(), nullptr);
    for (int i = 0; i < 5; ++i) {
        const Point3DDouble got = Converted(read->GetActiveTransform(), i);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got(c + 1), kUser[i][c], 1e-9);
    }
}

TEST_F(ScaleRotate, DistancesAreReadInTheProjectsUnitOrTheirOwn) {
    struct Case {
        const char* typed;
        int message;  // 0: stored
        double metres;
    } cases[] = {{"10 ft", 0, 3.048},
                 {"2.5", 0, 2.5},
                 {"1.5 m", 0, 1.5},
                 {"abc", ids::kBadUnit, 0},
                 {"1.2.3 m", ids::kBadNumber, 0},
                 {"3 parsecs", ids::kBadUnit, 0},
                 {"-2 ft", ids::kDistanceNotPositive, 0},
                 {"0", ids::kDistanceNotPositive, 0}};
    for (const Case& c : cases) {
        dialog->SetProject(project.get());
        dialog->Show();
        Pick({1, 4}, ids::kDefineScale);
        driver->setText(ids::kDistance, c.typed);
        // Boxes add up over the whole test, and kBadUnit is expected from two cases, so each case
        // looks at the difference.
        const int before = c.message ? user.boxes().countString(c.message) : 0;
        driver->press(ids::kAxesOk);
        if (c.message) {
            EXPECT_EQ(user.boxes().countString(c.message) - before, 1) << c.typed;
            EXPECT_FALSE(dialog->isHidden()) << c.typed;
            // The project still holds the transform of the last accepted case, so there is nothing
            // of this case to compare.
            continue;
        }
        ASSERT_NE(project->GetAxesTransform(), nullptr) << c.typed;
        double d = 0;
        ObjectPoint *a = nullptr, *b = nullptr;
        project->GetAxesTransform()->GetScaleDefinition(d, a, b);
        EXPECT_NEAR(d, c.metres, 1e-8) << c.typed;
        EXPECT_EQ(a, Point(1));
        EXPECT_EQ(b, Point(4));
    }
}

// Scale takes exactly two points and the origin exactly one: none, three and two are each refused
// with the same message, and the slots stay empty.
TEST_F(ScaleRotate, DefineNeedsTheRightNumberOfPoints) {
    Pick({}, ids::kDefineScale);
    Pick({1, 2, 3}, ids::kDefineScale);
    Pick({1, 2}, ids::kDefineOrigin);
    EXPECT_EQ(user.boxes().countString(ids::kSelectPoints), 3);
    EXPECT_FALSE(driver->isChecked(ids::kShowScale));
    EXPECT_FALSE(driver->isEnabled(ids::kShowOrigin));
}

// The first axis point of each pair is the origin point itself, which leaves that axis without a
// direction. Point 3 is distinct, so this is the only coincidence in the round.
TEST_F(ScaleRotate, CoincidentRotationPointsStopOkForEveryPair) {
    for (int pair : {0, 1, 2}) {
        dialog->SetProject(project.get());
        dialog->Show();
        driver->chooseRadio(ids::kTypeScaleRotate);
        // Relies on the three pair buttons having consecutive ids, in the order of the rows of
        // axes below.
        driver->chooseRadio(ids::kPairXY + pair);
        Pick({1}, ids::kDefineOrigin);
        const int axes[3][2] = {{ids::kDefineX, ids::kDefineY},
                                {ids::kDefineY, ids::kDefineZ},
                                {ids::kDefineZ, ids::kDefineX}};
        Pick({1}, axes[pair][0]);
        Pick({3}, axes[pair][1]);
        driver->press(ids::kAxesOk);
        // The count runs on over the rounds: 1, 2, then 3.
        EXPECT_EQ(user.boxes().countString(ids::kSameRotationPoints), pair + 1);
        EXPECT_EQ(project->GetAxesTransform(), nullptr) << "pair " << pair;
        EXPECT_FALSE(dialog->isHidden());
    }
}

// X belongs to the pair XY but not to YZ. Leaving XY must take away the highlight and disable the
// button, yet keep the picked point, so that coming back finds it again.
TEST_F(ScaleRotate, SwitchingThePairDimsTheAxisItLeavesOut) {
    driver->chooseRadio(ids::kTypeScaleRotate);
    Pick({2}, ids::kDefineX);
    EXPECT_TRUE(view->Highlighted(2));
    driver->chooseRadio(ids::kPairYZ);
    EXPECT_FALSE(view->Highlighted(2));
    EXPECT_FALSE(driver->isEnabled(ids::kDefineX));
    EXPECT_TRUE(driver->isEnabled(ids::kDefineY));
    EXPECT_TRUE(driver->isEnabled(ids::kDefineZ));
    driver->chooseRadio(ids::kPairXY);
    EXPECT_TRUE(driver->isChecked(ids::kShowX));  // still stored
}

// Point 4 serves only the scale. Losing it empties both scale slots, since one point defines no
// distance, but the typed 5 and the axis points survive and OK still stores the transform.
TEST_F(ScaleRotate, AScalePointDeletedWhileOpenIsReportedAndDropped) {
    DefineAll();
    ObjectPoint* four = Point(4);
    project->GetObjectPoints()->removeSame(four);
    agent.Commit();
    driver->press(ids::kAxesOk);
    EXPECT_EQ(user.boxes().countString(ids::kDefiningPointDeleted), 1);
    Affine* stored = project->GetAxesTransform();
    ASSERT_NE(stored, nullptr);
    double d = 0;
    ObjectPoint *a = nullptr, *b = nullptr;
    stored->GetScaleDefinition(d, a, b);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_DOUBLE_EQ(d, 5.0);
    EXPECT_EQ(stored->GetDefinition(Affinedlg::kX), Point(2));
}

// Every way out must leave the very same Affine object in the project, not just an equal one, so
// the pointers are compared.
TEST_F(ScaleRotate, CancelEscapeAndTheCloseBoxLeaveTheProjectAsItWas) {
    DefineAll();
    driver->press(ids::kAxesOk);
    Affine* before = project->GetAxesTransform();
    // Each round moves the scale to points 2 and 3 and the origin to 4 before leaving. The use
    // marks must still be those of the stored definition: points 1 to 4, and never 5.
    const auto leave = [&](auto how) {
        dialog->SetProject(project.get());
        dialog->Show();
        Pick({2, 3}, ids::kDefineScale);
        Pick({4}, ids::kDefineOrigin);
        how();
        EXPECT_TRUE(dialog->isHidden());
        EXPECT_EQ(project->GetAxesTransform(), before);
        EXPECT_FALSE(view->Highlighted(4));
        for (long id : {1, 2, 3, 4}) EXPECT_TRUE(Point(id)->IsUsedByTransform()) << id;
        EXPECT_FALSE(Point(5)->IsUsedByTransform());
    };
    leave([&] { driver->press(ids::kAxesCancel); });
    // 0x1B is the Escape key.
    leave([&] { t::typeKey(dialog.get(), 0x1B); });
    leave([&] { driver->closeBox(); });
}

TEST_F(ScaleRotate, ScaleOnlyShowsTheTopOfTheDialogAndThreePointHandsOver) {
    driver->chooseRadio(ids::kTypeScale);
    int x = 0, y = 0, w = 0, h = 0;
    dialog->getRel(x, y, w, h);
    // Multiplying before dividing matters in integers: a height of 300 gives 20100 / 121 = 166,
    // whereas 67 / 121 taken first would be 0.
    EXPECT_EQ(h, dialog->GetStdHeight() * 67 / 121);
    driver->chooseRadio(ids::kTypeScaleRotate);
    dialog->getRel(x, y, w, h);
    EXPECT_EQ(h, dialog->GetStdHeight());
    driver->chooseRadio(ids::kTypeThreePoint);
    EXPECT_EQ(view->toThreePoint, 1);
}

}  // namespace
