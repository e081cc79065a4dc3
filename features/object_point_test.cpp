/*
 * Checks the object point in small synthetic scenes: known 3D points are turned into exact pixels,
 * marked on photographs and intersected again, and the answers are compared with the known point,
 * with formulas worked out in the test, or with OpenCV. Other tests follow control, undo records,
 * observer notices, photograph filters, orderings and the repair of damaged mark lists. The last
 * tests compare archive records byte by byte and read bodies of older versions. Order matters in
 * the undo and cleanup steps: an agent's records are committed before the point they name is
 * deleted, and coordinates handed to a control point are deleted by the test itself.
 */
#include "features/object_point.h"

#include "features/feature_scene.h"
#include "features/feature_test_support.h"
#include "features/geom_point.h"
#include "features/feature_collection.h"
#include "features/line.h"
#include "features/material.h"
#include "features/marked_point.h"
#include "features/object_name.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_3d_double.h"
#include "numerics/vector_random.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "services/change_agent.h"
#include "services/object_point_reg_chng.h"
#include "services/property_change.h"
#include "services/registered_object.h"
#include "services/changable_collection.h"
#include "services/version_exception.h"

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using feature_test::Bytes;
using feature_test::Golden;

using namespace feature_test;

namespace {

// The projection is checked against two references, the scene's own pixel formula and OpenCV's
// projectPoints, so a mistake shared by the class and one reference would still show. The fixed
// seed makes a failing trial repeat exactly.
TEST_F(Scene, ProjectOntoMatchesTheCollinearityEquationsAndOpenCV) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const Lens lenses[] = {{}, {-2e-5, 3e-9, 1e-5, -2e-5}};
    for (const Lens& l : lenses) {
        SetLens(l);
        for (int trial = 0; trial < 20; ++trial) {
            V3 s{10 * unit(random), 10 * unit(random), 5 + 3 * unit(random)};
            View v = AddView(s, 0.3 * unit(random), 0.3 * unit(random), 3.0 * unit(random));
            // A point in front of the camera, inside its field of view.
            double a = 0.3 * unit(random), b = 0.2 * unit(random),
                   depth = 5 + 10 * std::fabs(unit(random));
            // Rows 0, 1 and 2 of v.r are the camera's axes in object space and the camera looks
            // along minus row 2. The point lies depth in front of the station and a * depth, b *
            // depth to the sides, so with a below 0.3 it stays within 0.3 focal lengths of the
            // axis in the ideal image.
            V3 p;
            for (int i = 0; i < 3; ++i)
                p[i] = s[i] + depth * (v.r[0][i] * a + v.r[1][i] * b - v.r[2][i]);
            ObjectPoint& point = NewPoint();
            point.SetApproximation(
                Point3DRandom(RandomVariable(p[0]), RandomVariable(p[1]), RandomVariable(p[2])));
            Point2DDouble out;
            ASSERT_TRUE(point.ProjectOnto(v.photo, out));
            Point2DDouble expected = ProjectPixel(v, p, l);
            EXPECT_NEAR(out.x(), expected.x(), 1e-9);
            EXPECT_NEAR(out.y(), expected.y(), 1e-9);

            // The same model in OpenCV's terms: its camera looks along +z
            // with y down, its distortion is on normalised coordinates.
            cv::Matx33d m;
            // Negating rows 1 and 2 turns y down and the view direction to +z. Two negated rows
            // leave the determinant at +1, so m is still a rotation, which Rodrigues needs to give
            // a rotation vector.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) m(i, j) = v.r[i][j] * (i == 0 ? 1.0 : -1.0);
            // OpenCV computes camera coordinates as m * p + t, so t must be minus m times the
            // station for the station to land at the camera's origin.
            cv::Vec3d t = -(m * cv::Vec3d(s[0], s[1], s[2]));
            cv::Vec3d rvec;
            cv::Rodrigues(m, rvec);
            // Dividing by kSx and kSy turns the focal length and the principal point from lengths
            // on the image into pixels, separately for each axis.
            cv::Matx33d k(kFocal / kSx, 0, kPpx / kSx, 0, kFocal / kSy, kPpy / kSy, 0, 0, 1);
            // OpenCV measures radii in focal lengths, so the r squared term gains the focal length
            // squared, the r to the fourth term its fourth power and the tangential terms one
            // factor. It lists the tangential pair the other way round, and the signs differ
            // because y is flipped: that flip cancels the minus on p2 but not the one on p1.
            std::vector<double> dist{-l.k1 * kFocal * kFocal, -l.k2 * std::pow(kFocal, 4),
                                     l.p2 * kFocal, -l.p1 * kFocal};
            std::vector<cv::Point3d> object{{p[0], p[1], p[2]}};
            std::vector<cv::Point2d> image;
            cv::projectPoints(object, rvec, t, k, dist, image);
            EXPECT_NEAR(out.x(), image[0].x, 1e-9);
            EXPECT_NEAR(out.y(), image[0].y, 1e-9);
        }
    }
}

TEST_F(Scene, ProjectionNeedsStationCameraAndApproximation) {
    View v = LookAt({0, -10, 0}, {0, 0, 0});
    ObjectPoint& point = NewPoint();
    Point2DDouble out;
    EXPECT_FALSE(point.ProjectOnto(v.photo, out));  // no approximation, no marks
    point.SetApproximation(
        Point3DRandom(RandomVariable(0.1), RandomVariable(0), RandomVariable(0.2)));
    // This photograph has a size but neither station nor camera. The same point projects onto the
    // complete view just below, so the refusal comes from the photograph and not from the point.
    Photograph bare;
    bare.SetImageSize(kPixelsW, kPixelsH);
    EXPECT_FALSE(point.ProjectOnto(&bare, out));
    ASSERT_TRUE(point.ProjectOnto(v.photo, out));
    // Where the point is marked, the mark's position is the best projection.
    Mark(point, v, Point2DDouble(12.5, 34.0));
    // One mark gives no intersection, so the coordinates are stored again after the mark is added.
    // The point then has both a measured position and a projection, and the measured one must win.
    point.SetApproximation(
        Point3DRandom(RandomVariable(0.1), RandomVariable(0), RandomVariable(0.2)));
    ASSERT_TRUE(point.BestProjectionOnto(v.photo, out));
    // Exact equality is meant: the mark's pixels are handed back as they are, not projected and
    // rounded.
    EXPECT_EQ(out.x(), 12.5);
    EXPECT_EQ(out.y(), 34.0);
}

// Pixels are made through a distorted lens, so the rays only meet again if the distortion is
// removed as exactly as it was applied. Points lie within 2 of the origin on each axis, and the
// tolerance scales with the object: 1e-9 * 4 = 4e-9.
TEST_F(Scene, ExactRaysGiveBackEveryPoint) {
    SetLens({-2e-5, 3e-9, 1e-5, -2e-5});
    const double size = 4.0;  // the object spans 4 m
    View views[] = {LookAt({-12, -15, 6}, {0, 0, 0}, 0.2), LookAt({13, -14, 5}, {0, 0, 0}, -0.1),
                    LookAt({1, -18, 9}, {0, 0, 0}, 1.4), LookAt({-3, -16, -4}, {0, 0, 0}, -2.0)};
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(-0.5, 0.5);
    for (int i = 0; i < 25; ++i) {
        V3 p{size * unit(random), size * unit(random), size * unit(random)};
        ObjectPoint& point = NewPoint();
        for (const View& v : views) Mark(point, v, ExactPixel(v, p));
        // No coordinates were stored for this point, so a true answer means they were intersected
        // from its four marks.
        EXPECT_TRUE(point.HasApproximation(1));
        Point3DRandom got;
        ASSERT_TRUE(point.GetApproximation(got));
        V3 g = Values(got);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(g[c], p[c], 1e-9 * size) << i;
        EXPECT_LT(point.GetMaxMissDistance(), 1e-9 * size);
        EXPECT_TRUE(point.IsReferenced());
    }
}

// Pair points and miss distances computed anew: the closest points of two
// lines from the normal equations of their parameters.
TEST_F(Scene, MissDistanceAndRayAngleAgainstAnIndependentComputation) {
    View views[] = {LookAt({-10, -10, 2}, {0, 0, 0}), LookAt({10, -10, 1}, {0, 0, 0}),
                    LookAt({0, -14, 8}, {0, 0, 0})};
    V3 p{0.3, -0.2, 0.5};
    ObjectPoint& point = NewPoint();
    // The offsets make the rays pass each other instead of meeting. With exact pixels the misses
    // would be near zero and the weights 1 / miss below would blow up.
    const double offsets[3][2] = {{3.0, -2.0}, {-1.5, 4.0}, {2.0, 2.5}};  // pixels off the truth
    std::vector<V3> origins, directions;
    for (int i = 0; i < 3; ++i) {
        Point2DDouble px = ExactPixel(views[i], p);
        px.x() += offsets[i][0];
        px.y() += offsets[i][1];
        MarkedPoint* m = Mark(point, views[i], px);
        // Directions are taken from the marks, so this test is independent in the intersection
        // only; turning pixels into rays is covered by the exact-ray test. The values are copied
        // out because the mark keeps the pointed-to direction.
        const Point3DDouble* d = m->GetRayDirection();
        ASSERT_TRUE(d);
        origins.push_back(views[i].position);
        directions.push_back({d->x(), d->y(), d->z()});
    }
    double largest = 0, wsum = 0;
    V3 mean{0, 0, 0};
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            const V3 &a = directions[i], &b = directions[j], &s1 = origins[i], &s2 = origins[j];
            auto dot = [](const V3& u, const V3& v) {
                return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
            };
            V3 w{s1[0] - s2[0], s1[1] - s2[1], s1[2] - s2[2]};
            double aa = dot(a, a), bb = dot(b, b), ab = dot(a, b), aw = dot(a, w), bw = dot(b, w);
            // Zero for parallel rays, where no single closest pair exists. These three views
            // converge on the origin, so the division holds.
            double den = aa * bb - ab * ab;
            // s and t make the joining line perpendicular to both rays. For a = (1, 0, 0) from (0,
            // 0, 0) and b = (0, 1, 0) from (2, -3, 1), w is (-2, 3, -1), which gives s = 2 and t =
            // 3, the closest points (2, 0, 0) and (2, 0, 1), and a miss of 1.
            double s = (ab * bw - bb * aw) / den, t = (aa * bw - ab * aw) / den;
            V3 q1, q2;
            for (int c = 0; c < 3; ++c) {
                q1[c] = s1[c] + s * a[c];
                q2[c] = s2[c] + t * b[c];
            }
            double miss =
                std::sqrt((q1[0] - q2[0]) * (q1[0] - q2[0]) + (q1[1] - q2[1]) * (q1[1] - q2[1]) +
                          (q1[2] - q2[2]) * (q1[2] - q2[2]));
            largest = std::max(largest, miss);
            // Each pair contributes the middle of its closest points with weight 1 / miss, so
            // pairs that fit well count more: misses of 0.01 and 0.03 are weighted 3 to 1.
            for (int c = 0; c < 3; ++c) mean[c] += (q1[c] + q2[c]) / 2 / miss;
            wsum += 1 / miss;
        }
    for (double& c : mean) c /= wsum;
    // Guards the comparison that follows: if the offsets had no effect, two values near zero would
    // agree and prove nothing.
    EXPECT_GT(largest, 1e-4);
    EXPECT_NEAR(point.GetMaxMissDistance(), largest, 1e-12);
    Point3DRandom got;
    ASSERT_TRUE(point.GetApproximation(got));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(Values(got)[c], mean[c], 1e-12);

    double angle = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            // The angle is taken at the intersected point, not at the true p, because that is the
            // only position the object point knows. Vectors run from station to point; reversing
            // both would leave the angle unchanged.
            V3 u, v;
            for (int c = 0; c < 3; ++c) {
                u[c] = mean[c] - origins[i][c];
                v[c] = mean[c] - origins[j][c];
            }
            double cosine = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) /
                            std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) *
                                      (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
            double a = std::acos(cosine) * 180.0 / M_PI;
            // Angles past 90 degrees are folded back, since rays at 120 degrees cross as sharply
            // as rays at 60.
            angle = std::max(angle, a > 90 ? 180 - a : a);
        }
    // The cast drops the fraction, so 84.9 degrees counts as 84.
    EXPECT_EQ(point.GetMaxRayAngle(), static_cast<int>(angle));
}

TEST_F(Scene, IntersectionEdgeCases) {
    // 120 degrees between the rays is reported as 60.
    V3 p{0, 0, 0};
    // The stations are (-8.66, -5, 0) and (8.66, -5, 0), each 60 degrees off the -y axis on
    // opposite sides. That makes 120 degrees between the rays, folded to 180 - 120 = 60.
    View left = LookAt({-10 * std::sin(M_PI / 3), -10 * std::cos(M_PI / 3), 0}, p);
    View right = LookAt({10 * std::sin(M_PI / 3), -10 * std::cos(M_PI / 3), 0}, p);
    ObjectPoint& wide = NewPoint();
    Mark(wide, left, ExactPixel(left, p));
    Mark(wide, right, ExactPixel(right, p));
    EXPECT_EQ(wide.GetMaxRayAngle(), 60);

    // One usable photograph: no approximation, and the point is not used.
    ObjectPoint& single = NewPoint();
    Mark(single, left, ExactPixel(left, p));
    // A new point starts as not used, so the state is raised first; otherwise the drop to kNotUsed
    // below could not be seen.
    single.SetState(ObjectPoint::kGood);
    EXPECT_FALSE(single.HasApproximation(0));
    Point3DRandom out;
    EXPECT_FALSE(single.GetApproximation(out));
    EXPECT_EQ(single.GetState(), ObjectPoint::kNotUsed);
    EXPECT_EQ(single.GetMaxMissDistance(), -1.0);
    // Asked a second time so that an answer remembered from the first call is checked as well.
    EXPECT_EQ(single.GetMaxMissDistance(), -1.0);
    EXPECT_EQ(single.GetMaxRayAngle(), -1);

    // Parallel rays: no pair point and the failure is reported.
    View a = AddView({0, 0, 10}, 0, 0, 0), b = AddView({1, 0, 10}, 0, 0, 0);
    ObjectPoint& parallel = NewPoint();
    Mark(parallel, a, Point2DDouble(1500, 1000));
    Mark(parallel, b, Point2DDouble(1500, 1000));
    int pairFailed = 0;
    EXPECT_EQ(parallel.GetMaxMissDistance(&pairFailed), -1.0);
    EXPECT_EQ(pairFailed, 1);

    // A pair meeting behind a camera is dropped; the others still count.
    View front1 = LookAt({-10, -10, 0}, p), front2 = LookAt({10, -10, 0}, p);
    // This station stands at y = -20 and looks towards -y, so the object lies behind it and both
    // pairs it forms fail, while front1 and front2 still meet at the origin.
    View away = LookAt({0, -20, 0}, {0, -40, 0});  // looks away from the point
    ObjectPoint& mixed = NewPoint();
    Mark(mixed, front1, ExactPixel(front1, p));
    Mark(mixed, front2, ExactPixel(front2, p));
    Mark(mixed, away, Point2DDouble(1600, 1100));
    // Cleared because the parallel case left it at 1. The flag says that some pair failed, not
    // that there is no result: here it is set together with a valid miss distance.
    pairFailed = 0;
    EXPECT_GE(mixed.GetMaxMissDistance(&pairFailed), 0.0);
    EXPECT_EQ(pairFailed, 1);
    ASSERT_TRUE(mixed.GetApproximation(out));
    EXPECT_NEAR(out.x().Value(), 0.0, 1e-9);

    // A photograph whose camera has fiducials but too few marked takes no
    // part in the intersection, yet counts for the ray angle.
    Camera fiducialCamera;
    fiducialCamera.SetHasFiducials(1);
    View side = LookAt({10, 0, 0}, p);
    // The camera is set on the photograph and on its station, so both name the one that asks for
    // fiducials. No fiducial is marked, which keeps the photograph out of the intersection.
    side.photo->SetCamera(&fiducialCamera, 0);
    side.station->SetCamera(&fiducialCamera);
    ObjectPoint& withSide = NewPoint();
    View near1 = LookAt({-1, -10, 0}, p), near2 = LookAt({1, -10, 0}, p);
    Mark(withSide, near1, ExactPixel(near1, p));
    Mark(withSide, near2, ExactPixel(near2, p));
    Mark(withSide, side, Point2DDouble(1500, 1000));
    ASSERT_TRUE(withSide.GetApproximation(out));
    EXPECT_NEAR(out.y().Value(), 0.0, 1e-9);
    // The cosine is -10 / (10 * 10.05) = -0.0995, hence 95.7 degrees, folded to 84.3 and cut to
    // 84. The two near stations alone would give only about 11, so the side photograph must have
    // been counted.
    EXPECT_EQ(withSide.GetMaxRayAngle(), 84);  // between (10, 0, 0) and (-1, -10, 0)

    // A mark whose photograph cannot convert pixels takes no part.
    ObjectPoint& unsized = NewPoint();
    View c = LookAt({-10, -10, 0}, p), d = LookAt({10, -10, 0}, p);
    Mark(unsized, c, ExactPixel(c, p));
    MarkedPoint* blind = Mark(unsized, d, ExactPixel(d, p));
    d.photo->SetImageSize(0, 0);
    // The size was changed after the marks were made, so rays worked out from the old size have to
    // be dropped before the mark is asked again.
    d.photo->InvalidateMarkRays();
    // -7 is a value no conversion here would produce, so finding it afterwards shows that a
    // refused call leaves its output alone.
    Point2DRandom coordinates(RandomVariable(-7.0), RandomVariable(-7.0));
    EXPECT_FALSE(blind->GetImageCoordinates(coordinates));
    EXPECT_EQ(coordinates.x().Value(), -7.0);  // nothing stale handed out
    EXPECT_EQ(blind->GetRayDirection(), nullptr);
    // With the second mark blind only one ray remains, and one ray fixes no point.
    EXPECT_FALSE(unsized.GetApproximation(out));
}

TEST_F(Scene, ControlPointsAndUndo) {
    ChangeAgent agent;
    ObjectPoint point(nullptr, 5, &agent);
    GeomPoint gp(new Point3DDouble(1, 2, 3));
    gp.SetPrecision(0.01);
    // Only x gets a variance, 4.0, so that the checks after SetControl can tell coordinates taken
    // from the control point from variances that stay with the object point.
    point.SetApproximation(
        Point3DRandom(RandomVariable(9, 4.0), RandomVariable(9), RandomVariable(9)));
    point.SetControl(1, &gp);
    Point3DRandom out;
    ASSERT_TRUE(point.GetApproximation(out));
    EXPECT_EQ(out.x().Value(), 1.0);
    EXPECT_EQ(out.x().variance(), 4.0);  // variances kept
    // 0.5 would give a variance of 0.25, but the point is under control, so the control point's
    // 0.01 is used and the variance becomes 0.01 * 0.01 = 1e-4.
    point.SetPrecision(0.5);
    point.GetPosition(out);
    EXPECT_DOUBLE_EQ(out.y().variance(), 1e-4);  // the control point's precision wins
    // Only SetControl left a record; storing an approximation or a precision records nothing by
    // itself.
    EXPECT_EQ(agent.PendingCount(), 1);

    // Two position changes in one action: the first, older one stays.
    agent.Commit();
    // Starts a new group after the commit. SetControl adds one record, the first
    // RecordPositionChange a second, and the last call adds none because the pending position
    // record, holding the older state, is kept.
    point.SetControl(0, nullptr);
    point.SetApproximation(Point3DRandom(RandomVariable(4), RandomVariable(5), RandomVariable(6)));
    point.RecordPositionChange();
    point.SetApproximation(Point3DRandom(RandomVariable(7), RandomVariable(8), RandomVariable(9)));
    point.RecordPositionChange();
    EXPECT_EQ(agent.PendingCount(), 2);  // the control change and one position
    // One Undo takes back the whole group. x returns to 1, the control point's value, and not to
    // 4, which was in place when the position was first recorded.
    agent.Undo();
    EXPECT_TRUE(point.IsControl());
    ASSERT_TRUE(point.GetApproximation(out));
    EXPECT_EQ(out.x().Value(), 1.0);
    agent.Commit();  // the records name the point
    delete gp.GetPoint();
}

// Records the notices an observed object sends.
class Watcher : public VObject {
  public:
    // A null notice is logged as "plain", and a point notice with its kind number, so a test can
    // compare a whole sequence of notices with a list of strings. Kinds other than the two tested
    // here are left out of the log.
    void Changed(VObject*, RegisteredChange* notice) {
        if (!notice)
            seen.push_back("plain");
        else if (notice->isA(PropertyChangeCls))
            seen.push_back("property");
        else if (notice->isA(ObjectPointRegChngCls))
            seen.push_back("point " +
                           std::to_string(static_cast<ObjectPointRegChng*>(notice)->GetKind()));
    }
    std::vector<std::string> seen;
};

TEST_F(Scene, NoticesAndMaterials) {
    ObjectPoint point;
    Watcher watcher;
    // Declared after the point and the watcher, so it is destroyed before them and stops observing
    // while both still exist.
    RegisteredObject observer(&point.GetRegistration(), &Watcher::Changed, &watcher);
    GeomPoint gp(new Point3DDouble(1, 2, 3));
    point.SetControl(1, &gp);
    point.SetControl(0, nullptr);
    point.ResetApproximation();
    Material photoColour, plain;
    // A material that takes its colour from the photographs is not kept as a material of its own:
    // the point then reports null. A notice is still sent for it.
    photoColour.SetDiffuseType(Material::PhotoColor);
    point.SetMaterial(&photoColour);
    EXPECT_EQ(point.GetMaterial(), nullptr);  // the default material
    point.SetMaterial(&plain);
    EXPECT_EQ(point.GetMaterial(), &plain);
    ObjectName name(VString("Roof"));
    point.SetObjectName(&name);
    point.NotifyChanged();
    // In order: two control changes (kind 1), the reset (kind 0), two materials and one name
    // (property), and the explicit notice (kind 0).
    EXPECT_EQ(watcher.seen, (std::vector<std::string>{"point 1", "point 1", "point 0", "property",
                                                      "property", "property", "point 0"}));
    delete gp.GetPoint();
}

TEST_F(Scene, PhotographFiltersAndNumbers) {
    View v[3] = {LookAt({-10, -10, 0}, {0, 0, 0}), LookAt({10, -10, 0}, {0, 0, 0}),
                 LookAt({0, -10, 5}, {0, 0, 0})};
    v[0].photo->SetNumber(3);
    v[1].photo->SetNumber(5);
    v[2].photo->SetNumber(12);
    v[1].photo->SetOrientationState(Photograph::kWeaklyOriented);
    v[2].photo->SetOrientationState(Photograph::kNotOriented);
    v[2].photo->SetUse(Photograph::kNotUsed);
    ObjectPoint& point = NewPoint();
    for (const View& view : v) Mark(point, view, Point2DDouble(100, 100));
    // Indexed by filter. All three photographs have a station. The first alone has use state 2,
    // the second is weakly oriented and so passes "not 0", and the third is neither oriented nor
    // in use, which leaves two for filters 3 and 4.
    const int expected[] = {3, 3, 1, 2, 2};
    for (int filter = 0; filter < 5; ++filter)
        EXPECT_EQ(point.NumPhotographs(filter), expected[filter]);
    // An unknown filter matches nothing rather than falling back to all photographs.
    EXPECT_EQ(point.NumPhotographs(7), 0);
    std::unique_ptr<VOrdCollect> all(point.GetPhotographs(0));
    VString text;
    ObjectPoint::PhotoNumbersText(text, all.get());
    EXPECT_STREQ(text.gs(), "3,5,12");
    // text still holds "3,5,12" here, so the empty result shows that a null list clears the output
    // instead of leaving it as it was.
    ObjectPoint::PhotoNumbersText(text, nullptr);
    EXPECT_STREQ(text.gs(), "");

    // Orderings: 1 when the other's key is smaller, -1 when larger, -10 for
    // another kind of object.
    ObjectPoint& fewer = NewPoint();
    Mark(fewer, v[0], Point2DDouble(5, 5));
    point.SetId(9);
    fewer.SetId(4);
    EXPECT_EQ(point.CompareById(&fewer), 1);
    EXPECT_EQ(fewer.CompareById(&point), -1);
    EXPECT_EQ(point.CompareById(&point), 0);
    EXPECT_EQ(point.CompareByPhotoCount(&fewer), 1);  // 2 photographs in use against 1
    EXPECT_EQ(point.CompareById(&text), -10);
    EXPECT_EQ(fewer.CompareByMissDistance(&fewer), 0);
    // fewer has a single photograph, so its angle is -1 and lies below a real angle in 0..90. The
    // expectation is derived from both angles because the marks at one arbitrary pixel aim at no
    // known point.
    EXPECT_EQ(fewer.CompareByRayAngle(&point),
              fewer.GetMaxRayAngle() < point.GetMaxRayAngle() ? -1 : 1);
}

TEST_F(Scene, RemovingTheLastMarkTakesThePointOutOfItsCollectionUndoably) {
    ChangeAgent agent;
    ChangableCollection collection(&agent);
    View v = LookAt({0, -10, 0}, {0, 0, 0});
    v.photo->SetChangeAgent(&agent);
    auto* point = new ObjectPoint(&collection, 1, &agent);
    collection.add(point);
    MarkedPoint* mark = Mark(*point, v, Point2DDouble(10, 10));
    // Closes the setup, so that the later Undo takes back the removal only and not the adding of
    // the point.
    agent.Commit();
    // The mark leaves its point (photo marking then deletes it).
    point->RemoveMark(mark);
    EXPECT_EQ(collection.count(), 0);
    agent.Undo();
    ASSERT_EQ(collection.count(), 1);
    // The same object must come back, not a copy, because marks and features refer to points by
    // address.
    EXPECT_EQ(collection.idAt(0), point);
    // The mark is linked again by hand; the Undo is tested here for the point's place in the
    // collection.
    point->AddMark(mark);
    // Ends the group before the delete, so that no pending record still names the point.
    agent.Commit();
    delete point;
}

// A point that loses a mark and keeps others tells its observers: at once,
// or once when a hold ends; a point deleted during the hold is not told.
TEST_F(Scene, LosingAMarkIsToldAtOnceOrWhenTheHoldEnds) {
    View a = LookAt({0, -10, 0}, {0, 0, 0}), b = LookAt({1, -10, 0}, {0, 0, 0}),
         c = LookAt({-1, -10, 0}, {0, 0, 0});
    ObjectPoint& point = NewPoint();
    MarkedPoint* marks[3] = {Mark(point, a, Point2DDouble(10, 10)),
                             Mark(point, b, Point2DDouble(12, 10)),
                             Mark(point, c, Point2DDouble(14, 10))};
    // Made on the heap because it has to be deleted while a hold is still alive.
    auto* other = new ObjectPoint();
    MarkedPoint* otherMarks[2] = {Mark(*other, a, Point2DDouble(30, 10)),
                                  Mark(*other, b, Point2DDouble(32, 10))};
    // A control point: the reset of a mark that leaves its photograph tells
    // nothing of it.
    GeomPoint control;
    point.SetControl(1, &control);
    Watcher watcher;
    RegisteredObject observer(&point.GetRegistration(), &Watcher::Changed, &watcher);
    // Without an agent the photograph deletes the mark it lets go of.
    a.photo->RemovePhotoPoint(marks[0]);
    EXPECT_FALSE(watcher.seen.empty());
    watcher.seen.clear();
    {
        ObjectPoint::MarkNoticeHold hold;
        {
            // Holds nest: the end of the inner one must release nothing, which the check right
            // after its block proves. Only the end of the outer one sends the notices.
            ObjectPoint::MarkNoticeHold inner;
            b.photo->RemovePhotoPoint(marks[1]);
            // Gives other a held notice of its own just before it is deleted, so the outer hold
            // must forget that point or it would reach freed memory.
            a.photo->RemovePhotoPoint(otherMarks[0]);
            delete other;
        }
        EXPECT_TRUE(watcher.seen.empty());
    }
    // Exactly one notice for the point that lived on, and none for the deleted one.
    EXPECT_EQ(watcher.seen, std::vector<std::string>{"point 0"});
    ASSERT_EQ(point.GetMarks()->count(), 1);
    EXPECT_EQ(point.GetMarks()->idAt(0), marks[2]);
    // This mark outlived its point. It must name none afterwards, or taking it off its photograph
    // would follow a pointer to a deleted object.
    EXPECT_EQ(otherMarks[1]->GetObjectPoint(), nullptr);
    b.photo->RemovePhotoPoint(otherMarks[1]);
    // The control point is local and dies with this test body, while the scene keeps the object
    // point longer, so the link is cut first.
    point.SetControl(0, nullptr);
}

// A point whose lists can be damaged the way a bad file or a fault leaves them.
class DamagedPoint : public ObjectPoint {
  public:
    using ObjectPoint::ObjectPoint;
    // The pointer is set to null after the delete, both to imitate a missing list and to keep the
    // destructor from deleting it twice.
    void DropMarkList() {
        delete markedPoints;
        markedPoints = nullptr;
    }
};

TEST_F(Scene, CheckAndRepairTable) {
    View v = LookAt({0, -10, 0}, {0, 0, 0});
    // One damage, the stage it is checked at, the expected report lines, the return value and the
    // deletion flag. In this table stage 0 reports damage with "e" lines and answers false; the
    // repair stages report what they did with "r" lines and answer true.
    struct Row {
        const char* damage;
        int stage;
        std::vector<std::string> lines;
        bool answer;
        int deleteMe;
    };
    const Row rows[] = {
        {"no list", 0, {"e 3D Point 7 is missing its Marked Point collection."}, false, 0},
        {"no list",
         1,
         {"r 3D Point 7 has been given an empty Marked Point collection.",
          "r 3D Point 7 will be deleted."},
         true,
         1},
        {"null member", 0, {"e 3D Point 7 has 1 Marked Points but reports 2"}, false, 0},
        {"null member",
         1,
         {"r 3D Point 7's Marked Point collection has been reset to 1 points."},
         true,
         0},
        {"no marks", 0, {"e 3D Point 7 has no Marked Points."}, false, 0},
        {"no marks", 1, {"r 3D Point 7 will be deleted."}, true, 1},
        {"no marks, a line",
         1,
         {"r 3D Point 7 will be deleted.",
          "r A Feature uses the deleted 3D Point 7. It has also been deleted."},
         true,
         1},
        {"foreign mark",
         0,
         {"e 3D Point 7 has a Marked Point with incorrect back pointer."},
         false,
         0},
        {"foreign mark", 1, {}, true, 0},
        {"foreign mark",
         2,
         {"r 3D Point 7 has fixed a Marked Point with incorrect back pointer."},
         true,
         0},
        {"sound", 0, {}, true, 0},
    };
    Project project;
    for (const Row& row : rows) {
        // Built anew for each row, since a repair changes the point. The id 7 is the number in the
        // expected texts.
        DamagedPoint point(nullptr, 7, nullptr);
        ObjectPoint other;
        std::string damage = row.damage;
        MarkedPoint* mine = nullptr;
        // Tests for the prefix, so that "no marks, a line" is left without a mark too. The other
        // damages, and the sound point, start with one proper mark.
        if (damage.rfind("no marks", 0) != 0 && damage != "no list")
            mine = Mark(point, v, Point2DDouble(1, 1));
        if (damage == "no marks, a line") {
            // The project has no agent: the removal deletes the line at once.
            auto* line = new Line;
            line->AddObjectPoint(&point);
            line->AddObjectPoint(&other);
            project.GetFeatures()->add(line);
        }
        if (damage == "no list") point.DropMarkList();
        // The list now counts two members of which one is real, hence "has 1 Marked Points but
        // reports 2".
        if (damage == "null member") point.GetMarks()->add(nullptr);
        MarkedPoint* foreign = nullptr;
        if (damage == "foreign mark") {
            foreign = Mark(other, v, Point2DDouble(2, 2));
            // The mark is listed by this point while its back pointer still names other. Stage 1
            // passes over this silently; stage 2 repairs it.
            point.GetMarks()->add(foreign);
        }
        VOrdCollect report;
        // Starts at a value the check never gives, so a flag that was not written shows up as a
        // mismatch.
        int deleteMe = -1;
        bool answer = point.CheckIntegrity(&project, &report, row.stage, &deleteMe);
        EXPECT_EQ(answer, row.answer) << row.damage << " " << row.stage;
        EXPECT_EQ(deleteMe, row.deleteMe) << row.damage;
        // Stops the test on a wrong count, because the loop below indexes the expected lines by
        // the report's length.
        ASSERT_EQ(report.count(), static_cast<int>(row.lines.size()))
            << row.damage << " " << row.stage;
        for (int i = 0; i < report.count(); ++i)
            EXPECT_STREQ(static_cast<VString*>(report.idAt(i))->gs(), row.lines[i].c_str());
        // The report lines are strings made during the check; the test frees them.
        report.freeAll();
        if (damage == "no marks, a line") {
            EXPECT_EQ(project.GetFeatures()->count(), 0);
        }
        // The repair moves the mark instead of sharing it: its back pointer names this point and
        // the other point no longer lists it.
        if (foreign && row.stage == 2) {
            EXPECT_EQ(foreign->GetObjectPoint(), &point);
            EXPECT_FALSE(other.HasMark(foreign));
        }
        // The photograph deletes its marks; the points must not be referred to after.
        for (MarkedPoint* m : {mine, foreign})
            if (m) {
                point.GetMarks()->removeSame(m);  // a damaged list may still hold it
                v.photo->RemovePhotoPoint(m);
            }
        // Stage 0 only reports, so the null member is still in the list and is taken out before
        // the point is destroyed.
        if (damage == "null member") point.GetMarks()->removeAll();
    }
}

class PointRecords : public feature_test::ArchiveFiles {};

// The body of an object point of version 1.4 without references.
void PointBody(Golden& g, double version, int control, int id, int processed) {
    g.D(version).Point3R(1.5, -2.0, 3.25, 0.01);
    if (version < 1.2) g.I(99);  // the old field, read and dropped
    // After the control flag come the use state and the count of uses by transforms, both 2, with
    // the valid-approximation flag between them. Points compared with this body therefore need
    // state 2 and two counted uses.
    g.I(control).I(2).I(1).I(2);
    // Fields were added by version: the id is present above 1.0 and the processed flag above 1.1,
    // so a shorter body stands for an older file.
    if (version > 1.0) g.I(id);
    if (version > 1.1) g.I(processed);
}

TEST_F(PointRecords, GoldenBytesWithAndWithoutControl) {
    ObjectPoint plain;
    plain.SetId(42);
    Point3DRandom p(RandomVariable(1.5, 0.01), RandomVariable(-2.0, 0.01),
                    RandomVariable(3.25, 0.01));
    plain.SetApproximation(p);
    plain.SetState(2);
    plain.CountTransformUse(1);
    plain.CountTransformUse(1);
    plain.SetProcessed(1);
    Golden g;
    g.Head("ObjectPoint");
    PointBody(g, 1.4, 0, 42, 1);
    // Null references stand for the control point, the material and the object name, in that
    // order.
    g.Null().Null().Null();
    EXPECT_EQ(Write(&plain), g.bytes());
    std::unique_ptr<VObject> back(Read(g.bytes()));
    ASSERT_TRUE(back && back->isA(ObjectPointCls));
    auto* read = static_cast<ObjectPoint*>(back.get());
    EXPECT_EQ(read->GetId(), 42);
    EXPECT_TRUE(read->IsProcessed());
    EXPECT_TRUE(read->IsUsedByTransform());
    // Writing the point that was read must give the same bytes, which also covers fields without a
    // check of their own here.
    EXPECT_EQ(Write(read), g.bytes());

    // A control point with its control point, material and object name.
    GeomPoint gp(new Point3DDouble(1.5, -2.0, 3.25));
    gp.SetName("T1");
    Material brick;
    brick.SetName("Brick");
    ObjectName walls(VString("Walls"));
    ObjectPoint control;
    control.SetId(43);
    control.SetApproximation(p);
    // The control point has the same coordinates as p, so taking them over leaves the position
    // part of the record unchanged.
    control.SetControl(1, &gp);
    control.SetState(2);
    control.CountTransformUse(1);
    control.CountTransformUse(1);
    control.SetMaterial(&brick);
    control.SetObjectName(&walls);
    Golden c;
    c.Head("ObjectPoint");
    PointBody(c, 1.4, 1, 43, 0);
    // The three references follow the body as complete nested records, in the same order as the
    // nulls above.
    c.Head("GeomPoint").D(1.2).D(1.0).I(4).List(1).Point3D(1.5, -2.0, 3.25).String("T1").D(0.0);
    c.Head("Material").D(1.1).String("Brick").I(0).Null().Colour(0, 0, 0).Colour(255, 255, 255);
    c.Colour(0, 0, 0).Colour(0, 0, 0).D(0.0);
    c.Head("ObjectName").D(1.0).String("Walls").I(1);
    EXPECT_EQ(Write(&control), c.bytes());
    std::unique_ptr<VObject> cback(Read(c.bytes()));
    ASSERT_TRUE(cback);
    auto* cread = static_cast<ObjectPoint*>(cback.get());
    ASSERT_TRUE(cread->IsControl());
    ASSERT_TRUE(cread->GetControlPoint() && cread->GetMaterial() && cread->GetObjectName());
    EXPECT_STREQ(cread->GetControlPoint()->GetName().gs(), "T1");
    EXPECT_EQ(Write(cread), c.bytes());
    ExpectEveryCutRefused(c.bytes());
    // The point that was read refers to these objects without owning them, so the test takes them
    // over. The coordinates inside the control point need their own delete, done while that object
    // still exists.
    std::unique_ptr<GeomPoint> ownedControl(cread->GetControlPoint());
    std::unique_ptr<Material> ownedMaterial(cread->GetMaterial());
    std::unique_ptr<ObjectName> ownedName(cread->GetObjectName());
    delete ownedControl->GetPoint();
    delete gp.GetPoint();
}

TEST_F(PointRecords, VersionGates) {
    struct Gate {
        double version;
        int id;
        bool processed;
        bool controlPoint;
        bool names;
    };
    // Each row lists what a body of that version can supply. The test passes id 42 and processed 1
    // every time, so a 0 or false means the field was not in the record.
    const Gate gates[] = {{1.0, 0, false, false, false},
                          {1.1, 42, false, false, false},
                          {1.2, 42, true, false, false},
                          {1.3, 42, true, true, false},
                          {1.4, 42, true, true, true}};
    for (const Gate& gate : gates) {
        Golden g;
        g.Head("ObjectPoint");
        PointBody(g, gate.version, 1, 42, 1);
        // The control flag is 1 in every version, but the control point itself is stored only from
        // 1.3 on; older bodies give a control point flag with a null reference.
        if (gate.version > 1.2)
            g.Head("GeomPoint").D(1.2).D(1.0).I(4).List(1).Point3D(0, 0, 0).String("G").D(0.0);
        if (gate.names) g.Null().Head("ObjectName").D(1.0).String("N").I(0);
        std::unique_ptr<VObject> back(Read(g.bytes()));
        ASSERT_TRUE(back) << gate.version;
        auto* p = static_cast<ObjectPoint*>(back.get());
        // Also proves that the old field is skipped: the integers of version 1.1 are 99, 1, 2, 1,
        // 2, 42, and without dropping the 99 the id would be read as 2.
        EXPECT_EQ(p->GetId(), gate.id) << gate.version;
        EXPECT_EQ(p->IsProcessed(), gate.processed) << gate.version;
        EXPECT_EQ(p->GetControlPoint() != nullptr, gate.controlPoint) << gate.version;
        EXPECT_EQ(p->GetObjectName() != nullptr, gate.names) << gate.version;
        EXPECT_EQ(p->GetMaterial(), nullptr);
        Point3DRandom out;
        p->GetPosition(out);
        EXPECT_EQ(out.z().Value(), 3.25);
        if (GeomPoint* gp = p->GetControlPoint()) {
            delete gp->GetPoint();
            delete gp;
        }
        delete p->GetObjectName();
    }
    // Just below and just above the accepted range 1.0 to 1.4. The delete frees the object if the
    // read should return one instead of throwing.
    for (double bad : {0.9, 1.5}) {
        Golden g;
        g.Head("ObjectPoint");
        PointBody(g, bad, 0, 1, 0);
        EXPECT_THROW(delete Read(g.bytes()), VersionException) << bad;
    }
}

}  // namespace
