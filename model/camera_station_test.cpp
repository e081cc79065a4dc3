/*
 * Checks the station's rotation formulas against an independent product built with Eigen, then the
 * conversion between angles and look-at, orientation from three rays, undo, stored records and
 * deletion. Random cases come from a fixed seed, so a failure repeats. Orientations are mostly
 * compared as matrices, because different angle triples can describe the same rotation. Tests that
 * link a station and a photograph set both sides themselves, as neither setter is relied on to do
 * the other's part.
 */
#include "model/camera_station.h"

#include "model/assignment_change.h"
#include "model/camera.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/gold_bytes.h"
#include "model/photograph.h"
#include "services/change_agent.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// R = R3(kappa) R2(phi) R1(omega), each a rotation of the frame (the
// transpose of the active rotation about the axis).
Eigen::Matrix3d Reference(double omega, double phi, double kappa) {
    using Eigen::AngleAxisd;
    using Eigen::Vector3d;
    // Eigen's AngleAxisd turns vectors, so each angle is negated to turn the frame instead. With
    // phi and kappa 0 this gives +sin(omega) in row 2, column 3, as AnglesToMatrix does. The
    // factors apply from right to left, omega first.
    return (AngleAxisd(-kappa, Vector3d::UnitZ()) * AngleAxisd(-phi, Vector3d::UnitY()) *
            AngleAxisd(-omega, Vector3d::UnitX()))
        .toRotationMatrix();
}

// Eigen counts rows and columns from 0 and MatrixDouble from 1, hence the shift by one.
double MaxDifference(const MatrixDouble& R, const Eigen::Matrix3d& E) {
    double worst = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) worst = std::max(worst, std::fabs(R(i + 1, j + 1) - E(i, j)));
    return worst;
}

double MaxDifference(const MatrixDouble& A, const MatrixDouble& B) {
    double worst = 0.0;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) worst = std::max(worst, std::fabs(A(i, j) - B(i, j)));
    return worst;
}

// Plain values: the variances are 0 and the fixed flags off, which the undo and variance tests
// then change where they need to.
Point3DRandom Angles(double o, double p, double k) {
    return Point3DRandom(RandomVariable(o), RandomVariable(p), RandomVariable(k));
}

Point3DRandom Position(double x, double y, double z) {
    return Point3DRandom(RandomVariable(x), RandomVariable(y), RandomVariable(z));
}

// Each test makes its own generator and so sees the same sequence from the start. Phi stays within
// 1.5 radians, about 86 degrees: its cosine is positive, so phi can be recovered uniquely, and its
// sine, at most 0.9975, keeps MatrixToAngles on its arcsine branch.
struct RandomAngles {
    std::mt19937 engine{20261226};
    std::uniform_real_distribution<double> full{-kPi, kPi};
    std::uniform_real_distribution<double> half{-1.5, 1.5};
    double Omega() { return full(engine); }
    double Phi() { return half(engine); }
    double Kappa() { return full(engine); }
};

}  // namespace

TEST(CameraStationRotation, MatrixIsTheProductOfElementaryRotations) {
    RandomAngles random;
    for (int i = 0; i < 200; ++i) {
        const double o = random.Omega(), p = random.Phi(), k = random.Kappa();
        CameraStation station;
        station.SetAngles(Angles(o, p, k));
        // A reference into the station, good here because the station is not edited again in this
        // pass.
        const MatrixDouble& R = station.GetRotationMatrix();
        ASSERT_LT(MaxDifference(R, Reference(o, p, k)), 1e-14) << o << " " << p << " " << k;

        // The angles back from the matrix give the same matrix.
        Point3DDouble back;
        CameraStation::MatrixToAngles(R, back);
        MatrixDouble again(3, 3);
        CameraStation::AnglesToMatrix(back.x(), back.y(), back.z(), again);
        EXPECT_LT(MaxDifference(again, R), 1e-12);
        // Phi is compared directly because it has no wrap-around in this range. Omega and kappa
        // are covered by the matrix comparison, where -pi and pi count as equal.
        EXPECT_NEAR(back.y(), p, 1e-12);
    }
}

TEST(CameraStationRotation, PhiDerivativeMatchesCentralDifferences) {
    RandomAngles random;
    // With this step the truncation error is near 1e-13 and the rounding error near 1e-10, so the
    // tolerance of 1e-9 leaves room for both. A much smaller step would let rounding dominate.
    const double h = 1e-6;
    for (int i = 0; i < 100; ++i) {
        const double o = random.Omega(), p = random.Phi(), k = random.Kappa();
        CameraStation station;
        station.SetAngles(Angles(o, p, k));
        MatrixDouble dR(3, 3);
        station.RotationDerivativePhi(dR);
        const Eigen::Matrix3d numeric = (Reference(o, p + h, k) - Reference(o, p - h, k)) / (2 * h);
        EXPECT_LT(MaxDifference(dR, numeric), 1e-9);
    }
}

TEST(CameraStationRotation, AnglesNearTheVerticalAxis) {
    // m31 beyond 0.998999 with a small horizontal part: phi = pi/2, kappa 0.
    MatrixDouble R(3, 3);
    // The matrices in this test are not true rotations; only the elements that the chosen branch
    // reads are filled in. Here the horizontal part is sqrt(0.002 * 0.002 + 0.001 * 0.001), about
    // 0.0022, below the limit of 0.003725.
    R.zero();
    R(3, 1) = 0.9999999;
    R(1, 1) = 0.002;
    R(2, 1) = 0.001;
    R(2, 2) = 0.6;
    R(2, 3) = 0.8;
    Point3DDouble a;
    CameraStation::MatrixToAngles(R, a);
    EXPECT_DOUBLE_EQ(a.y(), kPi / 2);
    EXPECT_DOUBLE_EQ(a.z(), 0.0);
    EXPECT_DOUBLE_EQ(a.x(), std::atan2(0.8, 0.6));

    // m31 = -0.9995 with a horizontal part of 0.03: phi from the cosine.
    R.zero();
    R(3, 1) = -0.9995;
    R(1, 1) = 0.03;
    R(3, 2) = -0.5;
    R(3, 3) = 0.5;
    CameraStation::MatrixToAngles(R, a);
    // The horizontal part 0.03 is above the limit, so phi is about -1.541, negative like m31, and
    // omega and kappa are computed as usual: omega is pi / 4 here.
    EXPECT_DOUBLE_EQ(a.y(), -std::acos(0.03));
    EXPECT_DOUBLE_EQ(a.x(), std::atan2(0.5, 0.5));
    EXPECT_DOUBLE_EQ(a.z(), std::atan2(-0.0, 0.03));
}

TEST(CameraStationLookAt, AnglesAndLookAtRoundTrip) {
    RandomAngles random;
    for (int i = 0; i < 50; ++i) {
        const double o = random.Omega(), p = random.Phi(), k = random.Kappa();
        CameraStation a;
        a.SetPosition(Position(1, 2, 3), 0);
        // The target is (3, 3, 3) away from the station, hence the distance sqrt(27) checked
        // below. The angles set next turn the view away from it, so GetTarget has to move the
        // target onto the new axis.
        a.SetTarget(Point3DDouble(4, 5, 6));
        a.SetAngles(Angles(o, p, k));
        const Point3DDouble target = a.GetTarget();
        const double twist = a.GetTwist();
        // The target kept its distance from the station.
        EXPECT_NEAR((target - Point3DDouble(1, 2, 3)).norm(), std::sqrt(27.0), 1e-12);

        // The second station is built from the look-at form alone. Its matrix can match only if
        // the twist was split off and added back consistently; matrices are compared because kappa
        // is not wrapped after the twist is added.
        CameraStation b;
        b.SetPositionAndTarget(Position(1, 2, 3), target);
        b.SetTwist(twist);
        EXPECT_LT(MaxDifference(b.GetRotationMatrix(), a.GetRotationMatrix()), 1e-9);
    }
}

TEST(CameraStationLookAt, SpecialDirections) {
    CameraStation onStation;
    // On a new station this first derives the look-at form from zero angles and then stores the
    // twist. The next call keeps that twist while it replaces the direction.
    onStation.SetTwist(30.0);
    onStation.SetPositionAndTarget(Position(1, 1, 1), Point3DDouble(1, 1, 1));
    Point3DRandom a = onStation.GetAngles();
    // With the target on the station the view falls back to straight up, a half turn in omega. Pi
    // and -pi mean the same turn, so the sign is left open; kappa is the twist alone, 30 degrees.
    EXPECT_NEAR(std::fabs(a.x().getValue()), kPi, 1e-12);
    EXPECT_NEAR(a.y().getValue(), 0.0, 1e-12);
    EXPECT_NEAR(a.z().getValue(), kPi / 6, 1e-12);

    CameraStation down;
    down.SetTwist(-45.0);
    // Looking straight down is the untwisted camera with all angles 0, so only the twist of -45
    // degrees remains, in kappa.
    down.SetPositionAndTarget(Position(0, 0, 10), Point3DDouble(0, 0, 0));
    a = down.GetAngles();
    EXPECT_NEAR(a.x().getValue(), 0.0, 1e-12);
    EXPECT_NEAR(a.y().getValue(), 0.0, 1e-12);
    EXPECT_NEAR(a.z().getValue(), -kPi / 4, 1e-12);
}

// A station moved without its view rebuilt keeps its orientation, and its
// target stays on the viewing axis the angles give, at its distance from
// the new position, whichever description was up to date when it moved.
TEST(CameraStationLookAt, AMovedStationKeepsItsTargetOnItsAxis) {
    enum Order { kLookAtUpToDate, kAnglesThenMove, kMoveThenAngles };
    for (Order order : {kLookAtUpToDate, kAnglesThenMove, kMoveThenAngles}) {
        CameraStation station;
        station.SetPositionAndTarget(Position(1, 1, 1), Point3DDouble(0, 0, 0));
        const Point3DRandom angles = Angles(0.3, -0.2, 1.1);
        if (order != kMoveThenAngles) station.SetAngles(angles);
        if (order == kLookAtUpToDate) station.GetTarget();
        const Point3DDouble before = station.GetTarget();
        station.SetPosition(Position(-4, 7, 2), 0);
        if (order == kMoveThenAngles) station.SetAngles(angles);

        // Measured from the new position to the target before the move, as PlaceTargetOnAxis does.
        // When the angles are set after the move, the first distance is sqrt(16 + 49 + 4), about
        // 8.31, and has to survive the second turn too.
        const double distance = (before - Point3DDouble(-4, 7, 2)).norm();
        const MatrixDouble& R = station.GetRotationMatrix();
        // The camera looks along -z, so the viewing axis in object space is the negated third row.
        const Point3DDouble axis(-R(3, 1), -R(3, 2), -R(3, 3));
        const Point3DDouble offset = station.GetTarget() - Point3DDouble(-4, 7, 2);
        EXPECT_NEAR(offset.norm(), distance, 1e-12) << order;
        // The projection equals the full length only when the offset points along the axis and
        // forward; together with the length check this fixes the target completely.
        EXPECT_NEAR(offset.x() * axis.x() + offset.y() * axis.y() + offset.z() * axis.z(), distance,
                    1e-12)
            << order;
        EXPECT_LT(MaxDifference(R, Reference(0.3, -0.2, 1.1)), 1e-12) << order;
    }
}

// Aimed at its marked points, a station's target lies on its axis at the
// median depth of the points in front of it; points behind the camera or
// without a position count for nothing, and the orientation stays.
TEST(CameraStationLookAt, AimedAtItsPointsTheTargetSitsAtTheirMedianDepth) {
    // In front of the camera lie 4, 6 and 10; entry 3 / 2 = 1 of the sorted depths is 6, the
    // expected distance. Counting -3 as well would make four depths, and leaving out 10 would make
    // two.
    const double depths[] = {4.0, 10.0, -3.0, 6.0, 0.0};  // 0: no position
    std::vector<std::unique_ptr<ObjectPoint>> points;
    for (std::size_t i = 0; i < std::size(depths); ++i)
        points.push_back(std::make_unique<ObjectPoint>());
    Camera camera;
    Photograph photo;
    photo.SetCamera(&camera, 0);
    CameraStation station;
    station.SetCamera(&camera);
    station.SetPosition(Position(2, 3, 4), 0);
    station.SetAngles(Angles(0.4, 0.1, -0.7));
    // A copy rather than a reference, so that the comparison at the end is against the matrix from
    // before the aiming.
    const MatrixDouble R = station.GetRotationMatrix();
    const Point3DDouble axis(-R(3, 1), -R(3, 2), -R(3, 3));
    const Point3DDouble before = station.GetTarget();

    EXPECT_FALSE(station.AimAtMarkedPoints());  // no photograph
    station.SetPhotograph(&photo);
    // The station reads the marks through its own pointer, set above; this gives the photograph
    // its side of the link.
    photo.SetCameraStation(&station, 0);
    EXPECT_FALSE(station.AimAtMarkedPoints());  // no marks
    EXPECT_EQ((station.GetTarget() - before).norm(), 0.0);
    // The sideways shift, half of (axis.y, -axis.x, 0), is perpendicular to the axis, so it moves
    // each point off the line without changing its depth.
    for (std::size_t i = 0; i < std::size(depths); ++i) {
        auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(10), RandomVariable(10)), nullptr,
                                     MarkedPoint::NormalMark);
        photo.AddMarkedPoint(mark);
        mark->SetObjectPoint(points[i].get());
        // Off the axis as well: only the depth along it counts.
        if (depths[i] != 0.0)
            points[i]->SetApproximation(Position(2 + depths[i] * axis.x() + 0.5 * axis.y(),
                                                 3 + depths[i] * axis.y() - 0.5 * axis.x(),
                                                 4 + depths[i] * axis.z()));
    }
    ASSERT_TRUE(station.AimAtMarkedPoints());
    const Point3DDouble offset = station.GetTarget() - Point3DDouble(2, 3, 4);
    EXPECT_NEAR(offset.norm(), 6.0, 1e-12);
    EXPECT_NEAR(offset.x() * axis.x() + offset.y() * axis.y() + offset.z() * axis.z(), 6.0, 1e-12);
    // Exact equality is right here: aiming writes the target only, so neither the angles nor the
    // matrix are computed again.
    EXPECT_EQ(MaxDifference(station.GetRotationMatrix(), R), 0.0);
    photo.SetCameraStation(nullptr, 0);
    // With the pointer cleared, the station's destructor has no photograph to tell.
    station.SetPhotograph(nullptr);
}

TEST(CameraStationLookAt, TwistAfterAnAngleEditKeepsADescription) {
    // Angles only are valid after SetAngles; setting the twist must leave a
    // description from which the angles can be read again.
    CameraStation station;
    station.SetPositionAndTarget(Position(0, 0, 0), Point3DDouble(0, 10, 0));
    station.SetAngles(Angles(1.2, 0.3, 0.4));
    const Point3DDouble direction = station.GetViewDirection();
    // Reading the view direction brought the look-at form up to date, so the same angles are set
    // again to make it outdated. Otherwise the case under test would not arise.
    station.SetAngles(Angles(1.2, 0.3, 0.4));
    ASSERT_EQ(station.VectorValid(), 0);
    station.SetTwist(30.0);
    EXPECT_NEAR(station.GetTwist(), 30.0, 1e-12);
    const Point3DRandom a = station.GetAngles();
    // Only kappa may follow the twist. If SetTwist had dropped the angles without first deriving
    // the direction from them, omega and phi would come from the earlier look at (0, 10, 0).
    EXPECT_NEAR(a.x().getValue(), 1.2, 1e-12);
    EXPECT_NEAR(a.y().getValue(), 0.3, 1e-12);
    EXPECT_LT((station.GetViewDirection() - direction).norm(), 1e-12);

    // On an up-to-date look-at the twist changes kappa only.
    station.SetTwist(10.0);
    const Point3DRandom b = station.GetAngles();
    EXPECT_NEAR(b.x().getValue(), a.x().getValue(), 1e-12);
    EXPECT_NEAR(b.y().getValue(), a.y().getValue(), 1e-12);
    // Going from 30 to 10 degrees of twist moves kappa by the same -20 degrees, because twist is
    // added to it directly.
    EXPECT_NEAR(b.z().getValue() - a.z().getValue(), -20.0 * kPi / 180, 1e-12);
}

TEST(CameraStationLookAt, RotationVariancesAndStandardDeviations) {
    CameraStation station;
    Point3DRandom a = Angles(0.1, 0.2, 0.3);
    a.y().variance() = 0.5;
    a.z().fixed() = 1;
    station.SetAngles(a);
    EXPECT_EQ(station.GetAngles().y().variance(), 0.5);
    EXPECT_EQ(station.GetAngles().z().fixed(), 1);
    MatrixDouble R(3, 3);
    CameraStation::AnglesToMatrix(0.4, 0.5, 0.6, R);
    station.SetRotationMatrix(R);
    // SetRotationMatrix builds new random variables, so the variance of 0.5 and the fixed flag set
    // above are gone.
    EXPECT_EQ(station.GetAngles().y().variance(), 0.0);
    EXPECT_EQ(station.GetAngles().z().fixed(), 0);

    CameraStation planned(Position(0, 0, 0), Point3DDouble(0, 0, -1), Point3DDouble(0.1, -0.2, 0),
                          nullptr, nullptr);
    // The constructor takes standard deviations: 0.1 gives a variance of 0.01, and the negative
    // -0.2 shows up as a fixed angle.
    EXPECT_NEAR(planned.GetAngles().x().variance(), 0.01, 1e-15);
    EXPECT_EQ(planned.GetAngles().y().fixed(), 1);
}

TEST(CameraStationOrientation, AnglesFromThreeExactRays) {
    RandomAngles random;
    for (int i = 0; i < 20; ++i) {
        // The factor keeps phi within 1.35 radians, further from the poles, where the third ray
        // formula and the angles are less well determined.
        const double o = random.Omega(), p = random.Phi() * 0.9, k = random.Kappa();
        const Eigen::Matrix3d R = Reference(o, p, k);
        Point3DDouble u[3], v[3];
        // Three directions that do not lie in one plane; AnglesFromRayPairs divides by their
        // triple product, which would otherwise vanish.
        const Eigen::Vector3d objects[3] = {{1.0, 0.2, -3.0}, {-0.5, 1.0, -2.5}, {0.3, -1.2, -2.0}};
        for (int j = 0; j < 3; ++j) {
            // Camera rays looking along -z: the object directions turned by R.
            Eigen::Vector3d d = objects[j].normalized();
            Eigen::Vector3d c = R * d;
            v[j] = Point3DDouble(d.x(), d.y(), d.z());
            u[j] = Point3DDouble(c.x(), c.y(), c.z());
        }
        Point3DDouble a;
        CameraStation::AnglesFromRayPairs(u, v, a);
        MatrixDouble back(3, 3);
        CameraStation::AnglesToMatrix(a.x(), a.y(), a.z(), back);
        EXPECT_LT(MaxDifference(back, R), 1e-9);
    }
}

// Marks on a photograph whose pixels cannot be converted (no image size)
// give no rays: the orientation fails and the angles stay as they were,
// instead of being computed from (0, 0).
TEST(CameraStationOrientation, ThreeMarksNeedThreeConvertibleMarks) {
    Camera camera;
    Photograph good, unsized;
    good.SetCamera(&camera, 0);
    good.SetImageSize(3500, 2400);
    unsized.SetCamera(&camera, 0);
    // Positions on an image of 3500 by 2400, all inside it and well spread, paired by index with
    // the object points below, which do not lie in one plane with the station at the origin.
    const double at[3][2] = {{400, 300}, {3000, 500}, {1800, 2100}};
    const double where[3][3] = {{1, 0.2, -3}, {-0.5, 1, -2.5}, {0.3, -1.2, -2}};
    std::vector<std::unique_ptr<ObjectPoint>> points;
    std::vector<std::unique_ptr<MarkedPoint>> marks;
    for (int i = 0; i < 3; ++i) {
        points.push_back(std::make_unique<ObjectPoint>());
        points.back()->SetApproximation(Point3DRandom(
            RandomVariable(where[i][0]), RandomVariable(where[i][1]), RandomVariable(where[i][2])));
        marks.push_back(std::make_unique<MarkedPoint>(
            Point2DRandom(RandomVariable(at[i][0]), RandomVariable(at[i][1])), nullptr,
            MarkedPoint::NormalMark));
        marks.back()->SetObjectPoint(points.back().get());
    }
    const Point3DRandom before(RandomVariable(0.1), RandomVariable(0.2), RandomVariable(0.3));
    // The pass with -1 puts all three marks on the sized photograph and must succeed. Passes 0 to
    // 2 move one mark each to the unsized one, which leaves two rays.
    for (int bad = -1; bad < 3; ++bad) {
        CameraStation station;
        station.SetCamera(&camera);
        station.SetAngles(before);
        for (int i = 0; i < 3; ++i) marks[i]->SetPhotograph(i == bad ? &unsized : &good);
        const bool ok =
            station.SetAnglesFromThreeMarks(marks[0].get(), marks[1].get(), marks[2].get());
        EXPECT_EQ(ok, bad < 0) << bad;
        const Point3DRandom& a = station.GetAngles();
        const double got[3] = {a.x().getValue(), a.y().getValue(), a.z().getValue()};
        const double was[3] = {before.x().getValue(), before.y().getValue(), before.z().getValue()};
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(std::isfinite(got[k])) << bad;
            if (bad >= 0) {
                // Compared exactly, because a failed call must not write the angles at all, not
                // even by recomputing them.
                EXPECT_EQ(got[k], was[k]) << bad;
            }
        }
    }
    for (auto& m : marks) m->SetPhotograph(nullptr);
}

// Undo of station edits, one action each.
TEST(CameraStationUndo, Scripts) {
    // pending is the number of records left after the edit. Two geometry edits merge into one, but
    // a photograph assignment does not merge with the angle edit after it, which makes two.
    struct Script {
        const char* name;
        void (*edit)(CameraStation&);
        int pending;
    };
    const Script scripts[] = {
        {"angles", [](CameraStation& s) { s.SetAngles(Angles(0.5, -0.4, 2.0)); }, 1},
        {"position then target",
         [](CameraStation& s) {
             // Two editors in one action: the merged record has to keep the state from before the
             // first, or undo would stop at (7, 8, 9).
             s.SetPosition(Position(7, 8, 9), 1);
             s.SetTarget(Point3DDouble(0, 0, 0));
         },
         1},
        {"matrix",
         [](CameraStation& s) {
             MatrixDouble R(3, 3);
             CameraStation::AnglesToMatrix(0.3, 0.2, 0.1, R);
             s.SetRotationMatrix(R);
         },
         1},
        {"twist", [](CameraStation& s) { s.SetTwist(77.0); }, 1},
        {"photograph then angles",
         [](CameraStation& s) {
             s.SetPhotograph(nullptr);
             s.SetAngles(Angles(0.5, -0.4, 2.0));
         },
         2},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        ChangeAgent agent;
        CameraStation station;
        station.SetPositionAndTarget(Position(1, 2, 3), Point3DDouble(1, 12, 3));
        Point3DRandom before = Angles(0.1, 0.2, 0.3);
        // A variance and a fixed flag show that undo restores whole random variables. The matrix
        // script would lose both if only the values came back.
        before.x().variance() = 0.25;
        before.z().fixed() = 1;
        station.SetAngles(before);
        const MatrixDouble R = station.GetRotationMatrix();
        // Reading the direction brings the look-at form up to date, so both forms are valid when
        // the edit begins.
        const Point3DDouble direction = station.GetViewDirection();
        // The agent is attached only after the set-up, so the pending count covers the scripted
        // edit alone.
        station.SetChangeAgent(&agent);

        script.edit(station);
        EXPECT_EQ(agent.PendingCount(), script.pending);
        agent.Undo();
        const Point3DRandom after = station.GetAngles();
        for (int i = 1; i <= 3; ++i) {
            EXPECT_NEAR(after(i).getValue(), before(i).getValue(), 1e-12);
            EXPECT_EQ(after(i).variance(), before(i).variance());
            EXPECT_EQ(after(i).fixed(), before(i).fixed());
        }
        EXPECT_LT(MaxDifference(station.GetRotationMatrix(), R), 1e-12);
        EXPECT_LT((station.GetViewDirection() - direction).norm(), 1e-12);
        // Position y is 2 from the set-up; the position script moves it to 8, and the others must
        // leave it alone.
        EXPECT_EQ(station.GetPosition().y().getValue(), 2.0);
        agent.Commit();
        station.SetChangeAgent(nullptr);
    }
}

namespace {

// Builds a record by hand in the order in which putTo writes it. In each triple come value,
// variance and fixed flag. The obsolete slots hold 99 and 98, so a reader that took the wrong slot
// would report one of those as oriented instead of 1.
std::string StationRecord(double version) {
    GoldBytes g;
    g.Head("CameraStation");
    g.Double(version);
    if (version > 1.0) g.String("North side");
    g.RandomPoint("Point3DRandom", {{0.1, 0.01, 0}, {0.2, 0.0, 1}, {0.3, 0.0, 0}});
    g.RandomPoint("Point3DRandom", {{10.0, 1.0, 0}, {20.0, 1.0, 0}, {30.0, 4.0, 0}});
    g.DoublePoint("Point3DDouble", {0.0, 1.0, 0.0});
    g.Null();  // camera
    g.DoublePoint("Point3DDouble", {10.0, 25.0, 30.0});
    g.Int(1);  // angles valid
    g.Int(0);  // vector valid
    g.Double(0.25);
    if (version < 1.3) g.Int(99);   // obsolete
    if (version > 1.1) g.Int(1);    // oriented
    if (version == 1.4) g.Int(98);  // obsolete
    return g.bytes;
}

}  // namespace

TEST(CameraStationRecord, GoldenBytesAndOlderVersions) {
    for (double version : {1.0, 1.1, 1.2, 1.4, 1.5}) {
        SCOPED_TRACE(version);
        const std::string bytes = StationRecord(version);
        std::unique_ptr<VObject> read(ReadRecord(bytes));
        ASSERT_TRUE(read && read->isA(CameraStationCls));
        auto* station = static_cast<CameraStation*>(read.get());
        EXPECT_EQ(station->GetDescription().str(), version > 1.0 ? "North side" : "");
        EXPECT_EQ(station->IsOriented(), version > 1.1 ? 1 : 0);
        EXPECT_EQ(station->GetPosition().z().variance(), 4.0);
        EXPECT_EQ(station->GetAngles().y().fixed(), 1);
        EXPECT_EQ(station->AnglesValid(), 1);
        EXPECT_EQ(station->VectorValid(), 0);
        // This flag is not part of the record, so a station that has been read keeps its default.
        EXPECT_EQ(station->GetNotifyMarksOnDelete(), 1);
        // Only the current version can be written back byte for byte, because putTo always writes
        // 1.5.
        if (version == 1.5) {
            EXPECT_EQ(WriteRecord(station), bytes);
        }
    }
    // Every truncation of the current record is refused.
    const std::string golden = StationRecord(1.5);
    // The count is taken while no station from this test is alive, so an equal count after the
    // loop shows that each refused read removed the station it had begun.
    const int stations = CameraStation::Registry().count();
    // Runs from the empty string up to one byte short of the full record, so the cut falls inside
    // every field in turn.
    for (std::size_t n = 0; n < golden.size(); ++n) {
        std::unique_ptr<VObject> read(ReadRecord(golden.substr(0, n)));
        EXPECT_FALSE(read) << n;
    }
    EXPECT_EQ(CameraStation::Registry().count(), stations);
}

TEST(CameraStation, DeletingTheStationDetachesItsPhotographWithoutARecord) {
    ChangeAgent agent;
    Photograph photo;
    photo.SetChangeAgent(&agent);
    auto* station = new CameraStation;
    station->SetPhotograph(&photo);
    photo.SetCameraStation(station, 0);
    // Closes the action opened by linking the two, so the check after the deletion concerns only
    // what the destructor causes.
    agent.Commit();
    delete station;
    EXPECT_EQ(photo.GetCameraStation(), nullptr);
    // Nothing pending could hand the deleted station back.
    EXPECT_TRUE(agent.IsEmpty());
    photo.SetChangeAgent(nullptr);
}
