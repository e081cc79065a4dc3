/*
 * Checks that an epipolar point stays neither control nor tagged after both have been set, and
 * that its archived form differs from an ordinary object point's only in the class name.
 */
#include "features/epipolar_point.h"

#include <gtest/gtest.h>

#include <memory>

#include "features/geom_point.h"
#include "numerics/point_3d_double.h"
#include "platform/testsupport/archive_bytes.h"

namespace {

TEST(EpipolarPointTest, IsNeverAControlPointNorTagged) {
    EpipolarPoint point(nullptr, 7, nullptr);
    Point3DDouble at(1, 2, 3);  // a shape's vertex: not the point's own
    GeomPoint control(&at);
    // SetControl itself is not overridden by the class; the refusal shows in what IsControl and
    // GetControlPoint answer.
    point.SetControl(1, &control);
    EXPECT_FALSE(point.IsControl());
    EXPECT_EQ(point.GetControlPoint(), nullptr);
    point.SetTagged(1);
    EXPECT_FALSE(point.IsTagged());
}

TEST(EpipolarPointTest, IsFiledAsAnObjectPointUnderItsOwnName) {
    testsupport::ArchiveBytes archive;
    ObjectPoint plain(nullptr, 12, nullptr);
    EpipolarPoint curve(nullptr, 12, nullptr);
    plain.SetPrecision(0.25);
    curve.SetPrecision(0.25);
    const std::string a = archive.write(plain), b = archive.write(curve);
    // The same fields after the class name.
    const auto afterName = [](const std::string& bytes, const std::string& name) {
        // Cutting just behind the name leaves the stored fields, which can match only because both
        // points have id 12 and precision 0.25.
        size_t at = bytes.find(name);
        EXPECT_NE(at, std::string::npos);
        return bytes.substr(at + name.size());
    };
    EXPECT_EQ(afterName(a, "ObjectPoint"), afterName(b, "EpipolarPoint"));
    std::unique_ptr<VObject> back(archive.read(b));
    ASSERT_NE(back, nullptr);
    // The class is checked before the cast below, which does no check of its own.
    ASSERT_TRUE(back->isA(EpipolarPointCls));
    EXPECT_EQ(static_cast<EpipolarPoint*>(back.get())->GetId(), 12);
}

}  // namespace
