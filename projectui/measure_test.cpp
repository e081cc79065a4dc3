/*
 * Tests the measure dialog against a project of five points and a fake view whose picks are set
 * directly. Measured is the usual path: it sets the picks, runs the update and reads one box,
 * after which the driver can read the other boxes of the same measurement. Expected texts include
 * FormatValue's padding, so the blanks in them matter.
 */
#include "projectui/measure.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "features/object_point.h"
#include "fitting/affine_3_point.h"
#include "model/project.h"
#include "numerics/point_3d_random.h"
#include "projectui/dialog_test_support.h"
#include "projectui/fake_selection_view.h"
#include "resources/resource_ids.h"
#include "services/units.h"

namespace t = vantrel::testing;

namespace {

// Points 1, 2 and 4 lie on one line, and 3 stands at right angles to it, which makes distances and
// areas easy to check by hand.
class Measuring : public project_test::ProjectDialogTest {
  protected:
    void SetUp() override {
        ProjectDialogTest::SetUp();
        view = std::make_unique<project_test::FakeSelectionView>(main.get());
        Add(1, 0, 0, 0, 0.01);
        Add(2, 3, 4, 0, 0.0);
        Add(3, 0, 0, 2, 0.0);
        Add(4, 6, 8, 0, 0.0);
        Add(5, 1, 1, 1, 0.0);
        // Point 1 is the only processed point, so it alone shows precisions and the letter P; any
        // measurement that includes another point is marked A.
        static_cast<ObjectPoint*>(project->FindObjectPoint(1))->SetProcessed(1);
        agent.Commit();
        dialog = std::make_unique<Measure>(view.get());
        dialog->SetProject(project.get());
        driver = std::make_unique<t::DialogDriver>(dialog.get());
    }
    void TearDown() override {
        // The driver holds the dialog, and the dialog points to the project, so they go in that
        // order before the base class tears down.
        driver.reset();
        dialog.reset();
        ProjectDialogTest::TearDown();
    }
    void Add(long id, double x, double y, double z, double sd) {
        auto* p = new ObjectPoint(project->GetObjectPoints(), id, nullptr);
        Point3DRandom at{RandomVariable{x}, RandomVariable{y}, RandomVariable{z}};
        // The deviation grows with the axis: 0.01 gives 0.01, 0.02 and 0.03. A precision shown in
        // the wrong column would be noticed.
        if (sd > 0)
            for (int c = 1; c <= 3; ++c) at(c).setStdDev(sd * c);
        p->SetApproximation(at);
        project->GetObjectPoints()->add(p);
    }
    std::string Measured(std::vector<long> picked, int id) {
        view->picked = std::move(picked);
        dialog->UpdateFromSelection();
        return driver->text(id);
    }
    std::unique_ptr<project_test::FakeSelectionView> view;
    std::unique_ptr<Measure> dialog;
    std::unique_ptr<t::DialogDriver> driver;
};

TEST(MeasureFormat, ValuesAreTenCharactersWide) {
    // The cases cover both sides of each bound: 0.5 and 2.5e6 take the %g form, 1234.5678 and -12
    // the fixed form, and -3e-9 counts as zero.
    struct Case {
        double v;
        const char* text;
    } cases[] = {{1234.5678, "  1234.568"},
                 {0.5, "       0.5"},
                 {2.5e6, "   2.5e+06"},
                 {0.0, "0.0"},
                 {-3e-9, "0.0"},
                 {-12.0, "   -12.000"}};
    for (const Case& c : cases) EXPECT_EQ(Measure::FormatValue(c.v), c.text) << c.v;
}

TEST_F(Measuring, OneTwoAndThreePointsInTheProjectsUnit) {
    EXPECT_FALSE(dialog->isHidden());
    EXPECT_EQ(driver->text(ids::kMeasureStatus), "Not scaled");
    EXPECT_EQ(driver->text(ids::kMeasureUnits), "meters");
    EXPECT_EQ(Measured({2}, ids::kMeasureFirstX), "     3.000");
    EXPECT_EQ(driver->text(ids::kMeasureFirstX + 1), "     4.000");
    EXPECT_EQ(driver->text(ids::kMeasureFirstStatus), "A");
    EXPECT_EQ(driver->text(ids::kMeasureFirstPrecision), "");
    EXPECT_EQ(Measured({1}, ids::kMeasureFirstStatus), "P");
    // The second precision box belongs to Y, whose deviation is 0.01 * 2.
    EXPECT_EQ(driver->text(ids::kMeasureFirstPrecision + 1), "      0.02");
    EXPECT_EQ(Measured({1, 2}, ids::kMeasureDistance), "     5.000");
    EXPECT_EQ(driver->text(ids::kMeasureDistanceStatus), "A");
    driver->press(ids::kMeasureExpand);
    driver->screenshot("measure_expanded");
    driver->press(ids::kMeasureExpand);
    // The same point picked twice is still two points, at distance 0.
    EXPECT_EQ(Measured({2, 2}, ids::kMeasureDistance), "0.0");
    // Legs 5 and 2 at right angles: area 5.
    EXPECT_EQ(Measured({1, 2, 3}, ids::kMeasureArea), "     5.000");
    driver->screenshot("measure_three_points");
    // Point 4 at (6, 8, 0) continues the line through (0, 0, 0) and (3, 4, 0), so the height is 0.
    EXPECT_EQ(Measured({1, 2, 4}, ids::kMeasureArea), "0.0");  // one line
    // Four picks clear the boxes of the previous measurement and give one message.
    EXPECT_EQ(Measured({1, 2, 3, 4}, ids::kMeasureFirstX), "");
    EXPECT_EQ(user.boxes().countString(ids::kTooManyMeasured), 1);

    Units feet;
    feet.SetUnit(Units::kFeet);
    project->SetUnits(feet);
    // Binding the project again makes the dialog read the new unit.
    dialog->SetProject(project.get());
    EXPECT_EQ(driver->text(ids::kMeasureUnits), "feet");
    // 5 m are 16.404 ft. The area grows by the square of the factor: 5 * 10.764 = 53.820.
    EXPECT_EQ(Measured({1, 2}, ids::kMeasureDistance), "    16.404");
    EXPECT_EQ(Measured({1, 2, 3}, ids::kMeasureArea), "    53.820");
}

TEST_F(Measuring, ValuesAreInTheUsersFrame) {
    auto* three = new Affine3Point();
    three->SetObjectPoints(project->FindObjectPoint(1), project->FindObjectPoint(2),
                           project->FindObjectPoint(3));
    // The same distances, so scale 1: point 1 goes to (10, 0, 0), 2 along X.
    three->SetTargetPoints(Point3DDouble(10, 0, 0), Point3DDouble(15, 0, 0),
                           Point3DDouble(10, 2, 0));
    three->SetType(3);
    project->SetAffine3PointTransform(three);
    // Nothing was called on the dialog since the transform was set, so this text shows that the
    // project's notice reached it.
    EXPECT_EQ(driver->text(ids::kMeasureStatus), "Scaled and rotated");
    // Point 2 is 5 from point 1 and lands at 10 + 5 on the X axis. The distance below stays 5
    // because the scale is 1.
    EXPECT_EQ(Measured({2}, ids::kMeasureFirstX), "    15.000");
    EXPECT_EQ(Measured({1, 2}, ids::kMeasureDistance), "     5.000");
}

TEST_F(Measuring, APointWithoutCoordinatesIsReported) {
    // This point never gets an approximation, so UserPoint fails for it.
    auto* bare = new ObjectPoint(project->GetObjectPoints(), 9, nullptr);
    project->GetObjectPoints()->add(bare);
    EXPECT_EQ(Measured({9, 2}, ids::kMeasureDistance), "");
    EXPECT_EQ(user.boxes().countString(ids::kCannotMeasure), 1);
    // Id 31 is the X box of the second row: point 2 is shown although the distance can't be.
    EXPECT_EQ(driver->text(31), "     3.000");
}

TEST_F(Measuring, ExpandAndCloseLeaveTheModeCollapsed) {
    int x = 0, y = 0, w = 0, h = 0;
    dialog->getRel(x, y, w, h);
    const int collapsed = w;
    driver->press(ids::kMeasureExpand);
    EXPECT_EQ(driver->text(ids::kMeasureExpand), "<<");
    dialog->getRel(x, y, w, h);
    EXPECT_GT(w, collapsed);
    driver->press(ids::kMeasureClose);
    EXPECT_TRUE(dialog->isHidden());
    // The fake view counts the calls, so the second closing below must raise this to 2.
    EXPECT_EQ(view->selectMode, 1);
    EXPECT_EQ(driver->text(ids::kMeasureExpand), ">>");
    dialog->SetProject(project.get());
    // 0x1B is Escape; it must hide the dialog and leave the mode just as the button does.
    t::typeKey(dialog.get(), 0x1B);
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_EQ(view->selectMode, 2);
}

}  // namespace
