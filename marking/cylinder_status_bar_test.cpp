/*
 * Checks the status line of a cylinder. One test pins the error limits at which the quality word
 * changes, the other the full text for a cylinder solved from two marked photographs. That
 * expected text is built from the solved cylinder's own axis and radius, so it tests the
 * formatting; the radius is compared with the scene's truth separately.
 */
#include "marking/cylinder_status_bar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fitting/cylinder_test_support.h"
#include "model/project.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "services/units.h"

namespace {

using cyltest::Scene;

TEST(CylinderStatusBar, QualityTurnsAtOneAndAHalfAndSevenAndAHalfPerCent) {
    // Each limit belongs to the worse word: 1.4999 is still good, 1.5 is fair, 7.5 is poor.
    const struct {
        double error;
        const char* word;
    } cases[] = {{0.0, "good"},    {1.4999, "good"}, {1.5, "fair"},
                 {7.4999, "fair"}, {7.5, "poor"},    {40.0, "poor"}};
    for (const auto& c : cases)
        EXPECT_EQ(win32::loadString(CylinderStatusBar::QualityString(c.error)), c.word) << c.error;
}

TEST(CylinderStatusBar, ASolvedCylinderShowsItsSizeDirectionAndQuality) {
    win32::ScopedScriptedMessageBox boxes;
    Scene scene;
    const std::vector<Photograph*> p = scene.AddPhotos(2);
    Cylinder cylinder;
    scene.Mark(p[0], &cylinder);
    scene.Mark(p[1], &cylinder);
    ASSERT_TRUE(cylinder.IsSolved());
    Project project;
    CylinderStatusBar bar(&cylinder, &project);
    bar.RebuildTexts();

    Point3DDouble axis[2];
    cylinder.GetAxis(axis);
    Point3DDouble d(axis[1].x() - axis[0].x(), axis[1].y() - axis[0].y(),
                    axis[1].z() - axis[0].z());
    // The length is taken before normalize(), which leaves d with length 1.
    const double length = d.norm();
    d.normalize();
    const Units units = project.GetUnits();
    char expected[300];
    std::snprintf(expected, sizeof expected,
                  "Cylinder 0 = dia:%s  len:%6.2lf  cl:(%5.2lf,%5.2lf,%5.2lf)  angle:%4.1lf "
                  "Error:%4.1lf%% good  #oriented photos:2",
                  units.Format(2 * cylinder.GetRadius()).gs(), units.FromMetres(length), d.x(),
                  d.y(), d.z(), cylinder.MaxIntersectionAngle(), 0.0);
    EXPECT_EQ(std::string(bar.GetText().gs()), expected);
    EXPECT_NEAR(cylinder.GetRadius(), scene.truth.radius, 1e-6);
}

}  // namespace
