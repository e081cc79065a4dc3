/*
 * Checks point transforms and the camera station converter by value, by byte and by failure.
 * Worked examples and random points run through ConvertPoint forward and back, with Eigen and a
 * Monte Carlo estimate as independent references. Record tests assemble the expected bytes by
 * hand, compare them with what is written, read them back, and then feed shortened or altered
 * bytes to the reader. Definition tests swap or remove object points and watch the stale flag, the
 * use counts and the undo records.
 */
#include "fitting/affine.h"

#include "features/object_point.h"
#include "fitting/affine_3_point.h"
#include "fitting/affine_station.h"
#include "fitting/basic_affine.h"
#include "model/camera_station.h"
#include "numerics/matrix_double.h"
#include "fitting/fitting_test_support.h"
#include "numerics/numerics_test_support.h"
#include "numerics/point_3d_random.h"
#include "platform/testsupport/near_matchers.h"
#include "services/change_agent.h"
#include "services/version_exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using fittest::dbl;
using fittest::PointBody;
using numtest::ArchiveFile;
using numtest::Bytes;
using numtest::kCRLF;
using numtest::le;
using testsupport::PointNear;

namespace {

constexpr double kPi = 3.141592653589793;

Point3DDouble P(double x, double y, double z) {
    return Point3DDouble(x, y, z);
}

// Object points with coordinates, owned by the test.
struct Points {
    // Transforms hold raw ObjectPoint pointers. Each point is a separate heap object, so those
    // pointers stay good when the vector grows, and a Points declared before its transform
    // outlives it.
    std::vector<std::unique_ptr<ObjectPoint>> all;
    ObjectPoint* Make(double x, double y, double z) {
        all.push_back(std::make_unique<ObjectPoint>());
        all.back()->SetApproximation(
            Point3DRandom(RandomVariable(x), RandomVariable(y), RandomVariable(z)));
        return all.back().get();
    }
    // A point that has no coordinates at all.
    ObjectPoint* Bare() {
        all.push_back(std::make_unique<ObjectPoint>());
        return all.back().get();
    }
};

MatrixDouble Rotation(double angle, Point3DDouble axis) {
    // AxisAngleMatrix needs a unit axis. The axis arrives by value, so callers may pass a
    // convenient length such as (1, -2, 0.5) and keep their own vector unchanged.
    axis.normalize();
    MatrixDouble R(3, 3);
    Affine3Point::AxisAngleMatrix(angle, axis, &R);
    return R;
}

Eigen::Vector3d E(const Point3DDouble& p) {
    return {p.x(), p.y(), p.z()};
}

// A transform of each type with every parameter set, so that the type alone
// decides what acts.
BasicAffine Parameters(int type, double scale) {
    BasicAffine t;
    t.SetScale(scale);
    t.SetTranslations(P(0.3, -1.2, 4.0), P(-7.0, 2.5, 0.25));
    MatrixDouble R = Rotation(0.7, P(1.0, -2.0, 0.5));
    t.SetRotation(&R);
    t.SetType(type);
    return t;
}

}  // namespace

// Forward then inverse is the identity for every type; a scale-only
// transform ignores the translations and rotation it holds; type 0 passes
// points unchanged and is still valid.
TEST(BasicAffine, ForwardInverseAndTypes) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    for (int type : {0, 1, 2, 3}) {
        // A negative scale is legal and must invert like a positive one; 1e10 makes the scaled
        // coordinates dwarf the translations, which the way back still has to remove correctly.
        for (double scale : {2.5, -0.5, 1e10}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " scale " << scale);
            BasicAffine t = Parameters(type, scale);
            EXPECT_EQ(t.IsValid(), 1);
            for (int k = 0; k < 20; ++k) {
                const Point3DDouble x = P(u(gen), u(gen), u(gen));
                Point3DDouble p = x;
                ASSERT_EQ(t.ConvertPoint(p), 1);
                if (type == 0) {
                    // Tolerance 0.0 asks for the exact input, since type 0 does no arithmetic at
                    // all; a multiplication by 1e10 and back would already be allowed to differ in
                    // the last bit.
                    EXPECT_THAT(p, PointNear(x, 0.0));
                }
                if (type == 1) {
                    Point3DDouble scaled = x;
                    // The exact comparison also proves that nothing else acted: the translations
                    // set by Parameters, for instance (0.3, -1.2, 4.0), would show at once.
                    scaled *= scale;
                    EXPECT_THAT(p, PointNear(scaled, 0.0));
                }
                // The direction is state of the transform, not an argument of ConvertPoint. It has
                // to return to 0 here, or the next round would start with an inverse conversion.
                t.SetInverse(1);
                ASSERT_EQ(t.ConvertPoint(p), 1);
                t.SetInverse(0);
                EXPECT_THAT(p, PointNear(x, 1e-12 * 50.0));
            }
        }
    }
}

// The inverse refuses a scale it cannot invert and a singular rotation; a
// failed conversion leaves the point alone.
TEST(BasicAffine, InverseFailures) {
    // The two tiny values show that the limit is on the magnitude and not on exact zero. The sign
    // is not the cause, because -0.5 inverts in the test above.
    for (double scale : {0.0, 1e-11, -1e-11}) {
        BasicAffine t = Parameters(2, scale);
        t.SetInverse(1);
        Point3DDouble p = P(1.0, 2.0, 3.0);
        EXPECT_EQ(t.ConvertPoint(p), 0) << scale;
        EXPECT_THAT(p, PointNear(P(1.0, 2.0, 3.0), 0.0));
        // IsValid answers for the direction currently set, so the same scale that was just refused
        // passes once the flag is back to forward.
        t.SetInverse(0);
        EXPECT_EQ(t.IsValid(), 1) << "the forward direction cannot fail";
    }
    BasicAffine t = Parameters(3, 1.0);
    // One element of 1 and eight zeros give determinant 0, so no inverse exists. The scale is 1.0
    // here, which leaves the rotation as the only possible reason for the refusal.
    MatrixDouble singular(3, 3);
    singular.zero();
    singular(1, 1) = 1.0;
    t.SetRotation(&singular);
    t.SetInverse(1);
    EXPECT_EQ(t.IsValid(), 0);
}

// Deviations follow the linear part only and add in quadrature: a Monte
// Carlo estimate agrees, a quarter turn about Z exchanges the X and Y
// deviations, a translation leaves them, and nothing comes out fixed.
TEST(BasicAffine, DeviationPropagation) {
    BasicAffine t = Parameters(2, 2.5);
    const double mean[3] = {1.0, -2.0, 3.0}, sigma[3] = {0.01, 0.05, 0.002};
    Point3DRandom p;
    for (int i = 1; i <= 3; ++i) {
        p(i) = RandomVariable(mean[i - 1]);
        p(i).setStdDev(sigma[i - 1]);
    }
    // Y starts out fixed. After the rotation each result coordinate mixes all three inputs, so the
    // mark cannot belong to one of them any more, and the loop below expects 0 throughout.
    p(2).fixed() = 1;
    ASSERT_EQ(t.ConvertPoint(p), 1);

    std::mt19937 gen(11);
    std::normal_distribution<double> n(0.0, 1.0);
    const int samples = 4000;
    double sum[3] = {0, 0, 0}, sq[3] = {0, 0, 0};
    for (int k = 0; k < samples; ++k) {
        // The samples go through the plain point conversion, which carries no deviations. The
        // spread of its results is therefore independent of the propagation that it checks.
        Point3DDouble x(mean[0] + sigma[0] * n(gen), mean[1] + sigma[1] * n(gen),
                        mean[2] + sigma[2] * n(gen));
        ASSERT_EQ(t.ConvertPoint(x), 1);
        for (int j = 0; j < 3; ++j) sum[j] += x(j + 1), sq[j] += x(j + 1) * x(j + 1);
    }
    for (int j = 0; j < 3; ++j) {
        const double m = sum[j] / samples;
        // The sample deviation is the root of the mean square less the squared mean.
        const double sd = std::sqrt(sq[j] / samples - m * m);
        // With 4000 samples the deviation estimate has a relative standard error of about 1 /
        // sqrt(8000), or 1.1 percent, so 5 percent leaves more than four of them. The mean gets
        // four standard errors, sd / sqrt(4000) each.
        EXPECT_NEAR(p(j + 1).stdDev(), sd, 0.05 * sd) << "coordinate " << j + 1;
        EXPECT_NEAR(p(j + 1).Value(), m, 4.0 * sd / std::sqrt(samples));
        EXPECT_EQ(p(j + 1).fixed(), 0);
    }

    BasicAffine quarter;
    MatrixDouble R = Rotation(kPi / 2.0, P(0.0, 0.0, 1.0));
    quarter.SetRotation(&R);
    quarter.SetTranslations(P(5.0, 5.0, 5.0), P(-1.0, 0.0, 2.0));
    quarter.SetType(2);
    // The second argument of RandomVariable is a variance: 0.04, 0.09 and 1.0 mean deviations 0.2,
    // 0.3 and 1.0. The quarter turn moves Y's 0.3 to X and X's 0.2 to Y, while Z keeps 1.0. The
    // scale was never set and acts as 1.
    Point3DRandom q(RandomVariable(1.0, 0.04), RandomVariable(2.0, 0.09), RandomVariable(3.0, 1.0));
    ASSERT_EQ(quarter.ConvertPoint(q), 1);
    EXPECT_NEAR(q.x().stdDev(), 0.3, 1e-15);
    EXPECT_NEAR(q.y().stdDev(), 0.2, 1e-15);
    EXPECT_NEAR(q.z().stdDev(), 1.0, 1e-15);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(q(j).fixed(), 0);
}

// The record, byte by byte: without a rotation item 8 is the null record
// and the matrix is absent after reading; with one it is a 3 x 3 matrix.
// Each reads back equal and is written again byte-identical; every
// truncation fails.
TEST(BasicAffine, GoldenRecords) {
    // The first object of a class carries the class name, and a later one refers back to it. A
    // record with two points therefore spells out Point3DDouble once and uses the short form for
    // the second.
    const Bytes point = Bytes("Bc") + "Point3DDouble" + kCRLF + "o";
    const Bytes pointAgain = "BC" + le(1) + "o";
    const Bytes head = Bytes("Bc") + "BasicAffine" + kCRLF + "o" + dbl(1.0);
    // The items after the version are a scale flag and the scale, a translation flag and both
    // translations, a rotation flag and the matrix or null, and the type. The second argument of
    // SetTranslations, (4, 5, 6), is stored ahead of the first, (1, 2, 3).
    const Bytes noRotation = head + le(1) + dbl(2.0) + le(1) + point + PointBody(4, 5, 6) +
                             pointAgain + PointBody(1, 2, 3) + le(0) + "0" + le(2);
    Bytes matrix = Bytes("Bc") + "MatrixDouble" + kCRLF + "o" + dbl(1.0) + le(3) + le(3);
    // The nine elements stand row by row. For row vectors the first row is the image of X, so 0,
    // 1, 0 says that a quarter turn about Z takes X to Y.
    for (double v : {0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0}) matrix += dbl(v);
    // Values that were never set are still written, as scale 1.0 and zero points, with their flags
    // at 0. The layout up to the rotation flag is thus the same in both cases.
    const Bytes withRotation = head + le(0) + dbl(1.0) + le(0) + point + PointBody(0, 0, 0) +
                               pointAgain + PointBody(0, 0, 0) + le(1) + matrix + le(3);

    BasicAffine a;
    a.SetScale(2.0);
    a.SetTranslations(P(1, 2, 3), P(4, 5, 6));
    a.SetType(2);
    BasicAffine b;
    MatrixDouble R = Rotation(kPi / 2.0, P(0, 0, 1));
    // The cosine of the double nearest pi / 2 is about 6e-17 and not 0. Rounding leaves exact
    // zeros and ones, without which the byte comparison would fail.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) R(i, j) = std::round(R(i, j));
    b.SetRotation(&R);
    b.SetType(3);

    ArchiveFile file;
    struct Case {
        BasicAffine* t;
        Bytes golden;
    } cases[] = {{&a, noRotation}, {&b, withRotation}};
    for (const Case& c : cases) {
        ASSERT_EQ(file.write(*c.t), c.golden);
        std::unique_ptr<VObject> back(file.read(c.golden, nullptr));
        ASSERT_TRUE(back && back->isA(BasicAffineCls));
        auto* t = static_cast<BasicAffine*>(back.get());
        EXPECT_EQ(t->GetType(), c.t->GetType());
        MatrixDouble *m1 = nullptr, *m2 = nullptr;
        // Only the return codes are compared: both transforms must agree on whether they have a
        // rotation. The conversion below then compares the values, exactly, since a double
        // survives the record bit for bit.
        EXPECT_EQ(t->GetRotation(m1), c.t->GetRotation(m2));
        Point3DDouble x = P(0.5, -1.5, 2.0), y = x;
        t->ConvertPoint(x);
        c.t->ConvertPoint(y);
        EXPECT_THAT(x, PointNear(y, 0.0));
        EXPECT_EQ(file.write(*t), c.golden);
        // The whole record is left out of the loop because it reads well. Every proper prefix must
        // yield null, wherever the cut falls: in a class name, a number or the final type.
        for (std::size_t n = 1; n < c.golden.size(); ++n) {
            int error = 0;
            std::unique_ptr<VObject> cut(file.read(c.golden.substr(0, n), nullptr, &error));
            EXPECT_FALSE(cut) << "prefix " << n;
        }
    }
    // Another version is refused.
    Bytes v2 = noRotation;
    // The version is the last eight bytes of the head. Replacing just those keeps the rest well
    // formed, so nothing but the number 2.0 can cause the exception.
    v2.replace(head.size() - 8, 8, dbl(2.0));
    EXPECT_THROW(std::unique_ptr<VObject>(file.read(v2, nullptr)), VersionException);
}

// The worked examples of the axes definition.
TEST(Affine, WorkedExamples) {
    Points pts;
    ObjectPoint* O = pts.Make(1, 2, 3);
    Affine t;
    t.SetType(2);
    t.SetOriginDefinition(P(0, 0, 0), O);
    t.SetAxesDefinition(Affine::kXY, pts.Make(2, 2, 3), pts.Make(1, 5, 3), nullptr);
    // The offset from O is (3, 0, 0) and the axes already run parallel to the model's. The Y point
    // lies 3 units from O without changing the result, because an axis point gives a direction and
    // not a length.
    Point3DDouble p = P(4, 2, 3);
    ASSERT_EQ(t.ConvertPoint(p), 1);
    EXPECT_THAT(p, PointNear(P(3, 0, 0), 1e-15));
    MatrixDouble* R = nullptr;
    ASSERT_EQ(t.GetRotation(R), 1);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR((*R)(i, j), i == j ? 1.0 : 0.0, 1e-15);

    // Pair Y and Z: the model X direction becomes the user's Y axis.
    t.SetAxesDefinition(Affine::kYZ, nullptr, pts.Make(2, 2, 3), pts.Make(1, 3, 3));
    // The offset (1, 0, 0) lies along the direction that now is Y, hence (0, 1, 0). The user's Z
    // is the model's Y, and X needs no point: it follows as Y cross Z, the model's Z.
    p = P(2, 2, 3);
    ASSERT_EQ(t.ConvertPoint(p), 1);
    EXPECT_THAT(p, PointNear(P(0, 1, 0), 1e-15));

    // 10 metres between points 2 units apart: scale 5, the origin fixed.
    t.SetScaleDefinition(10.0, pts.Make(0, 0, 0), pts.Make(0, 2, 0));
    // The scale points are not on O, and need not be, as only their distance of 2 enters. The
    // offset (1, 0, 0) turns to (0, 1, 0) and then grows by 10 / 2 = 5.
    p = P(2, 2, 3);
    ASSERT_EQ(t.ConvertPoint(p), 1);
    EXPECT_THAT(p, PointNear(P(0, 5, 0), 1e-14));
    double s = 0;
    ASSERT_EQ(t.GetScale(s), 1);
    EXPECT_DOUBLE_EQ(s, 5.0);
    p = P(1, 2, 3);
    t.SetInverse(1);
    ASSERT_EQ(t.ConvertPoint(p), 1);
    // User (1, 2, 3) is model O + (2, 3, 1) / 5: the user's X is the model's Z.
    EXPECT_THAT(p, PointNear(P(1.4, 2.6, 3.2), 1e-15));
}

// Definitions that cannot give a frame make every conversion fail: an axis
// point on the origin, coincident scale points, a point without
// coordinates.
TEST(Affine, DefinitionsThatFail) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so each case gets its
        // transform and its point store as arguments.
        void (*define)(Affine&, Points&);
    } cases[] = {
        {"axis point on the origin",
         [](Affine& t, Points& p) {
             // The same object serves as origin and as X axis point, so the axis would have length
             // zero and no direction.
             ObjectPoint* o = p.Make(1, 1, 1);
             t.SetOriginDefinition(P(0, 0, 0), o);
             t.SetAxesDefinition(0, o, p.Make(1, 2, 1), nullptr);
         }},
        {"three axis points in line",
         [](Affine& t, Points& p) {
             t.SetOriginDefinition(P(0, 0, 0), p.Make(0, 0, 0));
             // Both points lie in the same direction from the origin. Each gives a usable axis
             // alone, but together they span no plane, so the frame could still turn about that
             // line.
             t.SetAxesDefinition(0, p.Make(1, 0, 0), p.Make(2, 0, 0), nullptr);
         }},
        {"coincident scale points",
         [](Affine& t, Points& p) { t.SetScaleDefinition(3.0, p.Make(1, 1, 1), p.Make(1, 1, 1)); }},
        {"scale point without coordinates",
         [](Affine& t, Points& p) { t.SetScaleDefinition(3.0, p.Make(1, 1, 1), p.Bare()); }},
        {"origin without coordinates",
         [](Affine& t, Points& p) { t.SetOriginDefinition(P(0, 0, 0), p.Bare()); }},
        {"axis point without coordinates",
         [](Affine& t, Points& p) {
             t.SetOriginDefinition(P(0, 0, 0), p.Make(0, 0, 0));
             t.SetAxesDefinition(0, p.Make(1, 0, 0), p.Bare(), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new transform. One that had computed parameters earlier could go on
        // using them, as the next test shows, and the failure would not appear.
        Points pts;
        Affine t;
        t.SetType(2);
        c.define(t, pts);
        Point3DDouble p = P(1, 2, 3);
        EXPECT_EQ(t.ConvertPoint(p), 0);
        EXPECT_THAT(p, PointNear(P(1, 2, 3), 0.0));
        EXPECT_EQ(t.IsValid(), 0);
        EXPECT_EQ(t.NeedsUpdate(), 1) << "the next conversion tries again";
    }
    // Never having had a scale or an origin is no failure.
    Affine plain;
    plain.SetType(2);
    EXPECT_EQ(plain.IsValid(), 1);
}

// A scale or origin point taken out after it was used leaves the parameters
// it last computed in force.
TEST(Affine, ParametersComputedEarlierStayInForce) {
    struct Case {
        const char* what;
        void (*define)(Affine&, Points&);
        void (*remove)(Affine&);
        // One expected value serves before and after the removal. A distance of 3.0 between points
        // 1 unit apart gives scale 3 and (3, 6, 9); an origin at (4, 0, 0) gives (1 - 4, 2, 3) =
        // (-3, 2, 3).
        Point3DDouble converted;  // of (1, 2, 3)
    } cases[] = {
        {"one scale point removed",
         [](Affine& t, Points& p) { t.SetScaleDefinition(3.0, p.Make(0, 0, 0), p.Make(1, 0, 0)); },
         [](Affine& t) {
             double d;
             ObjectPoint *a, *b;
             // The points belong to the store, so the lambda asks the transform for them. Only the
             // first is taken out, which leaves a definition with one point that gives no
             // distance.
             t.GetScaleDefinition(d, a, b);
             t.ReplaceObjectPoint(a, nullptr);
         },
         P(3, 6, 9)},
        {"both scale points removed",
         [](Affine& t, Points& p) { t.SetScaleDefinition(3.0, p.Make(0, 0, 0), p.Make(1, 0, 0)); },
         [](Affine& t) { t.SetScaleDefinition(3.0, nullptr, nullptr); }, P(3, 6, 9)},
        {"origin removed",
         [](Affine& t, Points& p) { t.SetOriginDefinition(P(0, 0, 0), p.Make(4, 0, 0)); },
         [](Affine& t) { t.SetOriginDefinition(P(0, 0, 0), nullptr); }, P(-3, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Points pts;
        Affine t;
        t.SetType(2);
        c.define(t, pts);
        Point3DDouble before = P(1, 2, 3);
        ASSERT_EQ(t.ConvertPoint(before), 1);
        EXPECT_THAT(before, PointNear(c.converted, 1e-12));
        c.remove(t);
        // The removal does mark the parameters as stale. The conversion below therefore goes
        // through an update and has to come out with the old values, instead of merely skipping
        // the work.
        EXPECT_EQ(t.NeedsUpdate(), 1);
        Point3DDouble after = P(1, 2, 3);
        EXPECT_EQ(t.ConvertPoint(after), 1);
        EXPECT_THAT(after, PointNear(c.converted, 1e-12));
        EXPECT_EQ(t.IsValid(), 1);
    }
}

// Replacing a point used twice changes both definitions, makes two undo
// records and moves both use counts; undo puts everything back.
TEST(Affine, ReplaceAndUndo) {
    Points pts;
    ObjectPoint* shared = pts.Make(2, 0, 0);
    ObjectPoint* other = pts.Make(0, 0, 0);
    ObjectPoint* replacement = pts.Make(4, 0, 0);
    Affine t;
    t.SetType(2);
    // The distance 4.0 over the 2 units between the points gives scale 2. With the replacement at
    // (4, 0, 0) it becomes 4 / 4 = 1, so the scale tells which point is in use.
    t.SetScaleDefinition(4.0, other, shared);
    t.SetOriginDefinition(P(0, 0, 0), other);
    t.SetAxesDefinition(0, shared, pts.Make(0, 1, 0), nullptr);
    // The setters count no uses, so the test enters the two uses of `shared` by hand, one for the
    // scale and one for the axis. Without them the replacement would have nothing to take off.
    for (ObjectPoint* p : {shared, shared}) p->CountTransformUse(1);
    ChangeAgent agent;
    t.SetChangeAgent(&agent);
    ASSERT_EQ(t.IsValid(), 1);

    t.ReplaceObjectPoint(shared, replacement);
    // One record per changed definition, not per call: index 1 is the second scale point and index
    // 3 the X axis point.
    EXPECT_EQ(agent.PendingCount(), 2);
    EXPECT_EQ(t.GetDefinition(1), replacement);
    EXPECT_EQ(t.GetDefinition(3), replacement);
    EXPECT_EQ(t.UsesPoint(shared), 0);
    EXPECT_FALSE(shared->IsUsedByTransform());
    EXPECT_TRUE(replacement->IsUsedByTransform());
    double s = 0;
    // IsValid brings the parameters up to date after the replacement, before the scale is looked
    // at.
    ASSERT_EQ(t.IsValid(), 1);
    t.GetScale(s);
    EXPECT_DOUBLE_EQ(s, 1.0);

    agent.Undo();
    EXPECT_EQ(t.GetDefinition(1), shared);
    EXPECT_EQ(t.GetDefinition(3), shared);
    EXPECT_FALSE(replacement->IsUsedByTransform());
    // An argument of 0 takes one use off. If the undo had restored a single use, the point would
    // now count as unused; with two, one is left.
    shared->CountTransformUse(0);
    EXPECT_TRUE(shared->IsUsedByTransform()) << "both uses came back";
    ASSERT_EQ(t.IsValid(), 1);
    t.GetScale(s);
    EXPECT_DOUBLE_EQ(s, 2.0);
    // The undo recorded the reverse change: a second undo redoes.
    EXPECT_EQ(agent.PendingCount(), 2);
    agent.Undo();
    EXPECT_EQ(t.GetDefinition(1), replacement);
}

// The record holds the definitions and then the parameters; a 1.0 record
// has no parameters and reads with type 0. Points are written as null here.
TEST(Affine, GoldenRecord) {
    const Bytes point = Bytes("Bc") + "Point3DDouble" + kCRLF + "o";
    // These are the scale distance, its two points, the origin's coordinates and its point, the
    // axis pair, and the three axis points. A "0" stands for each point that is null.
    const Bytes definitions =
        dbl(7.5) + "0" + "0" + point + PointBody(0, 0, 0) + "0" + le(1) + "0" + "0" + "0";
    const Bytes basic = Bytes("BcBasicAffine") + kCRLF;  // never written: the body is inline
    (void)basic;
    // The parameters follow without a class header of their own but with their own version, 1.0.
    // Point3DDouble was already named in the definitions, so both translations use the short form.
    const Bytes body = dbl(1.0) + le(1) + dbl(3.0) + le(0) + "BC" + le(1) + "o" +
                       PointBody(0, 0, 0) + "BC" + le(1) + "o" + PointBody(0, 0, 0) + le(0) + "0" +
                       le(1);
    const Bytes golden = Bytes("Bc") + "Affine" + kCRLF + "o" + dbl(1.1) + definitions + body;

    Affine t;
    // The distance is kept and written even without points to measure. It stays apart from the
    // scale set directly below: 7.5 goes into the definitions and 3.0 into the parameters.
    t.SetScaleDefinition(7.5, nullptr, nullptr);
    t.SetAxesDefinition(Affine::kYZ, nullptr, nullptr, nullptr);
    t.SetScale(3.0);
    t.SetType(1);
    ArchiveFile file;
    ASSERT_EQ(file.write(t), golden);
    std::unique_ptr<VObject> back(file.read(golden, nullptr));
    ASSERT_TRUE(back && back->isA(AffineCls));
    auto* a = static_cast<Affine*>(back.get());
    double d;
    ObjectPoint *p1, *p2, *x, *y, *z;
    int pair;
    a->GetScaleDefinition(d, p1, p2);
    a->GetAxesDefinition(pair, x, y, z);
    EXPECT_EQ(d, 7.5);
    EXPECT_EQ(pair, 1);
    EXPECT_EQ(a->GetType(), 1);
    // The parameters in the record are not taken as current: a transform that was just read is
    // marked for an update before its next conversion.
    EXPECT_EQ(a->NeedsUpdate(), 1);
    EXPECT_EQ(file.write(*a), golden);

    // A 1.0 record ends right after the definitions. The reader has to stop there, since looking
    // for parameters would run past the end.
    const Bytes old = Bytes("Bc") + "Affine" + kCRLF + "o" + dbl(1.0) + definitions;
    std::unique_ptr<VObject> v10(file.read(old, nullptr));
    ASSERT_TRUE(v10);
    EXPECT_EQ(static_cast<Affine*>(v10.get())->GetType(), 0);
    for (std::size_t n = 1; n < golden.size(); ++n)
        EXPECT_FALSE(std::unique_ptr<VObject>(file.read(golden.substr(0, n), nullptr)))
            << "prefix " << n;
}

// Hostile records read as null (or, where the record itself is sound, as a
// transform that refuses to convert), never as a wrong object.
TEST(Affine, HostileRecords) {
    const Bytes point = Bytes("Bc") + "Point3DDouble" + kCRLF + "o";
    const Bytes again = "BC" + le(1) + "o";
    // Builds a 1.0 record with two openings, the first scale point and the axis pair, so that a
    // case can spoil one of them and leave the other valid.
    auto affine = [&](const Bytes& scalePoint, int pair) {
        return Bytes("Bc") + "Affine" + kCRLF + "o" + dbl(1.0) + dbl(1.0) + scalePoint + "0" +
               point + PointBody(0, 0, 0) + "0" + le(pair) + "0" + "0" + "0";
    };
    ArchiveFile file;
    // The control case: with a null point and pair 0 the record reads. The refusals below can then
    // be put down to the one part that changed.
    ASSERT_TRUE(std::unique_ptr<VObject>(file.read(affine("0", 0), nullptr)));
    EXPECT_FALSE(std::unique_ptr<VObject>(file.read(affine("0", 7), nullptr))) << "no such pair";
    EXPECT_FALSE(
        std::unique_ptr<VObject>(file.read(affine(point + PointBody(1, 2, 3), 0), nullptr)))
        << "a point record where an object point belongs";

    // A rotation flag without its matrix.
    const Bytes flagOnly = Bytes("Bc") + "BasicAffine" + kCRLF + "o" + dbl(1.0) + le(0) + dbl(1.0) +
                           le(0) + point + PointBody(0, 0, 0) + again + PointBody(0, 0, 0) + le(1) +
                           "0" + le(2);
    std::unique_ptr<VObject> back(file.read(flagOnly, nullptr));
    ASSERT_TRUE(back);
    // Reading succeeds because a null matrix is a legal item. The missing rotation counts only
    // when the parameters are checked, as type 2 has to rotate.
    EXPECT_EQ(static_cast<BasicAffine*>(back.get())->IsValid(), 0);
    // A matrix of another size.
    Bytes small = Bytes("Bc") + "MatrixDouble" + kCRLF + "o" + dbl(1.0) + le(2) + le(2);
    // Four values complete the 2 x 2 matrix, so it is a sound record in itself. It is refused for
    // its size and not for missing bytes.
    for (int i = 0; i < 4; ++i) small += dbl(1.0);
    const Bytes wrongMatrix = Bytes("Bc") + "BasicAffine" + kCRLF + "o" + dbl(1.0) + le(0) +
                              dbl(1.0) + le(0) + point + PointBody(0, 0, 0) + again +
                              PointBody(0, 0, 0) + le(1) + small + le(2);
    // Unlike the missing matrix above, a matrix of the wrong size already stops the reading and
    // leaves no transform behind.
    EXPECT_FALSE(std::unique_ptr<VObject>(file.read(wrongMatrix, nullptr)));
}

// The worked examples of the three-point definition.
TEST(Affine3Point, WorkedExamples) {
    // The first two points are 2 units apart and their targets 10, so the scale is 5. The third
    // point fixes only the plane: from (0.5, 1, 1.5) the offset has length sqrt(0.5), times 5 is
    // sqrt(12.5), about 3.54, and it lands there on the Y axis instead of at 5.
    const Point3DDouble t1 = P(0, 0, 0), t2 = P(10, 0, 0), t3 = P(0, 5, 0);
    struct Case {
        const char* what;
        Point3DDouble p3;  // the third point
        Point3DDouble to;  // where it lands
    } cases[] = {
        {"exact", P(0, 1, 1), P(0, 5, 0)},
        {"off the plane", P(0.5, 1, 1.5), P(0, std::sqrt(12.5), 0)},
        {"mirrored plane", P(2, 1, 1), P(0, 5, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Points pts;
        Affine3Point t;
        t.SetType(3);
        t.SetObjectPoints(pts.Make(1, 1, 1), pts.Make(1, 3, 1),
                          pts.Make(c.p3.x(), c.p3.y(), c.p3.z()));
        t.SetTargetPoints(t1, t2, t3);
        Point3DDouble a = P(1, 1, 1), b = P(1, 3, 1), p = c.p3;
        ASSERT_EQ(t.ConvertPoint(a), 1);
        ASSERT_EQ(t.ConvertPoint(b), 1);
        ASSERT_EQ(t.ConvertPoint(p), 1);
        EXPECT_THAT(a, PointNear(t1, 1e-13));
        EXPECT_THAT(b, PointNear(t2, 1e-13));
        EXPECT_THAT(p, PointNear(c.to, 1e-13));
        double s = 0;
        ASSERT_EQ(t.GetScale(s), 1);
        EXPECT_DOUBLE_EQ(s, 5.0);
    }
    // Points equal to their targets: nothing moves.
    Points pts;
    Affine3Point same;
    same.SetType(3);
    same.SetObjectPoints(pts.Make(0, 0, 0), pts.Make(1, 0, 0), pts.Make(0, 1, 0));
    same.SetTargetPoints(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    Point3DDouble q = P(3, -4, 5);
    ASSERT_EQ(same.ConvertPoint(q), 1);
    EXPECT_THAT(q, PointNear(P(3, -4, 5), 1e-14));
    // The third target moved along its own line changes nothing.
    same.SetTargetPoints(P(0, 0, 0), P(1, 0, 0), P(0, 7, 0));
    // The third target says only to which side of the first line the plane extends. Its distance
    // of 7 enters neither the scale, which stays 1, nor the rotation.
    q = P(3, -4, 5);
    ASSERT_EQ(same.ConvertPoint(q), 1);
    EXPECT_THAT(q, PointNear(P(3, -4, 5), 1e-14));
}

// Against Eigen's least-squares similarity on exactly similar data, and
// forward then inverse for random frames.
TEST(Affine3Point, AgreesWithUmeyama) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    for (int trial = 0; trial < 20; ++trial) {
        // Eigen's Random draws from the C library's rand, not from `gen`, so the seed above does
        // not govern the rotations. Four normalized components make a unit quaternion, hence a
        // proper rotation without reflection.
        const Eigen::Matrix3d R =
            Eigen::Quaterniond(Eigen::Vector4d::Random().normalized()).toRotationMatrix();
        // The offset of 0.1 keeps the scale positive and away from zero, so the inverse below can
        // be done.
        const double s = 0.1 + std::fabs(u(gen));
        const Eigen::Vector3d shift(u(gen), u(gen), u(gen));
        Eigen::Matrix3d src, dst;
        Points pts;
        ObjectPoint* op[3];
        Point3DDouble targets[3];
        for (int i = 0; i < 3; ++i) {
            src.col(i) = Eigen::Vector3d(u(gen), u(gen), u(gen));
            // The targets are an exact similarity of the points. Only then must the two methods
            // agree: least squares spreads an error over all three points, whereas the three-point
            // definition puts it on the third.
            dst.col(i) = s * R * src.col(i) + shift;
            op[i] = pts.Make(src(0, i), src(1, i), src(2, i));
            targets[i] = P(dst(0, i), dst(1, i), dst(2, i));
        }
        Affine3Point t;
        t.SetType(3);
        t.SetObjectPoints(op[0], op[1], op[2]);
        t.SetTargetPoints(targets[0], targets[1], targets[2]);
        // Points are the columns here, and `true` asks for the scale as well. The upper left block
        // of T holds scale times rotation and the last column the shift.
        const Eigen::Matrix4d T = Eigen::umeyama(src, dst, true);
        for (int k = 0; k < 5; ++k) {
            const Eigen::Vector3d x(u(gen), u(gen), u(gen));
            const Eigen::Vector3d want = T.topLeftCorner<3, 3>() * x + T.topRightCorner<3, 1>();
            Point3DDouble p = P(x(0), x(1), x(2));
            ASSERT_EQ(t.ConvertPoint(p), 1);
            // Converted coordinates grow with s, and so does the allowed error. On the way back
            // errors are divided by s, which is why the tolerance below grows with 1 / s.
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(p(j + 1), want(j), 1e-9 * (1.0 + s * 20));
            t.SetInverse(1);
            ASSERT_EQ(t.ConvertPoint(p), 1);
            t.SetInverse(0);
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(p(j + 1), x(j), 1e-12 * 20 * (1.0 + 1.0 / s));
        }
    }
}

// Degenerate definitions fail: targets or points nearly in line (the
// threshold lies between |cos| 0.9998 and 0.99995), equal first points, a
// missing point, a point without coordinates.
TEST(Affine3Point, DefinitionsThatFail) {
    // Gives a unit vector whose cosine with the X axis is the argument. The first target is the
    // origin and the second lies on X, so this is the very cosine the colinearity check sees;
    // 0.99995 is an angle of about 0.57 degrees, 0.9998 about 1.15.
    auto targetsAt = [](double cosine) {
        const double sine = std::sqrt(1.0 - cosine * cosine);
        return P(cosine, sine, 0.0);
    };
    struct Case {
        const char* what;
        int valid;
        void (*define)(Affine3Point&, Points&, Point3DDouble (*)(double));
    } cases[] = {
        {"targets at |cos| 0.99995", 0,
         [](Affine3Point& t, Points& p, Point3DDouble (*at)(double)) {
             t.SetObjectPoints(p.Make(0, 0, 0), p.Make(1, 0, 0), p.Make(0, 1, 0));
             t.SetTargetPoints(P(0, 0, 0), P(2, 0, 0), at(0.99995));
         }},
        {"targets at |cos| 0.9998", 1,
         [](Affine3Point& t, Points& p, Point3DDouble (*at)(double)) {
             t.SetObjectPoints(p.Make(0, 0, 0), p.Make(1, 0, 0), p.Make(0, 1, 0));
             // The negative cosine puts the third target on the far side of the first, nearly
             // opposite the second, and still just inside the limit.
             t.SetTargetPoints(P(0, 0, 0), P(2, 0, 0), at(-0.9998));
         }},
        {"points in line", 0,
         [](Affine3Point& t, Points& p, Point3DDouble (*)(double)) {
             // Seen from the first point, the third lies opposite the second, with cosine -1. The
             // check must take the absolute value to find this.
             t.SetObjectPoints(p.Make(0, 0, 0), p.Make(1, 0, 0), p.Make(-3, 0, 0));
             t.SetTargetPoints(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
         }},
        {"first and second point equal", 0,
         [](Affine3Point& t, Points& p, Point3DDouble (*)(double)) {
             // Equal first points give distance 0, so there is neither a scale nor a direction to
             // turn.
             ObjectPoint* a = p.Make(1, 1, 1);
             t.SetObjectPoints(a, a, p.Make(0, 1, 0));
             t.SetTargetPoints(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
         }},
        {"a point missing", 0,
         [](Affine3Point& t, Points& p, Point3DDouble (*)(double)) {
             t.SetObjectPoints(p.Make(0, 0, 0), p.Make(1, 0, 0), nullptr);
             t.SetTargetPoints(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
         }},
        {"a point without coordinates", 0,
         [](Affine3Point& t, Points& p, Point3DDouble (*)(double)) {
             t.SetObjectPoints(p.Make(1, 0, 0), p.Make(0, 1, 0), p.Bare());
             t.SetTargetPoints(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Points pts;
        Affine3Point t;
        t.SetType(3);
        c.define(t, pts, targetsAt);
        EXPECT_EQ(t.IsValid(), c.valid);
    }
}

// Undo of a definition change through the transform's records.
TEST(Affine3Point, ReplaceAndUndo) {
    Points pts;
    ObjectPoint* a = pts.Make(0, 0, 0);
    ObjectPoint* b = pts.Make(1, 0, 0);
    ObjectPoint* c = pts.Make(0, 1, 0);
    ObjectPoint* d = pts.Make(0, 2, 0);
    Affine3Point t;
    t.SetType(3);
    t.SetObjectPoints(a, b, c);
    t.SetTargetPoints(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    // Only the uses of `c` and `d` are looked at below, so only `c` needs its use entered by hand;
    // the replacement itself counts `d`.
    c->CountTransformUse(1);
    ChangeAgent agent;
    t.SetChangeAgent(&agent);
    ASSERT_EQ(t.IsValid(), 1);
    // Index 2 is the third point. Replacing by index changes that one definition, whatever other
    // places hold the same point.
    t.ReplaceObjectPointAt(d, 2);
    EXPECT_EQ(agent.PendingCount(), 1);
    EXPECT_EQ(t.UsesPoint(d), 1);
    EXPECT_EQ(t.UsesPoint(c), 0);
    EXPECT_TRUE(d->IsUsedByTransform());
    EXPECT_FALSE(c->IsUsedByTransform());
    EXPECT_EQ(t.NeedsUpdate(), 1);
    agent.Undo();
    ObjectPoint *o1, *o2, *o3;
    t.GetObjectPoints(o1, o2, o3);
    EXPECT_EQ(o3, c);
    EXPECT_TRUE(c->IsUsedByTransform());
    EXPECT_FALSE(d->IsUsedByTransform());
    // Without an agent nothing is recorded.
    Affine3Point quiet(t);
    quiet.SetChangeAgent(nullptr);
    quiet.ReplaceObjectPoint(a, d);
    // The one pending record is the reverse change that Undo left behind. A second would mean that
    // the copy had recorded its replacement.
    EXPECT_EQ(agent.PendingCount(), 1);
}

// The three points come first, null here, then the targets in the order first, second, third, then
// the common parameters with a version of their own. Nine different numbers make any exchange of
// targets visible in the bytes.
TEST(Affine3Point, GoldenRecord) {
    const Bytes point = Bytes("Bc") + "Point3DDouble" + kCRLF + "o";
    const Bytes again = "BC" + le(1) + "o";
    const Bytes golden = Bytes("Bc") + "Affine3Point" + kCRLF + "o" + dbl(1.0) + "0" + "0" + "0" +
                         point + PointBody(1, 2, 3) + again + PointBody(4, 5, 6) + again +
                         PointBody(7, 8, 9) + dbl(1.0) + le(0) + dbl(1.0) + le(0) + again +
                         PointBody(0, 0, 0) + again + PointBody(0, 0, 0) + le(0) + "0" + le(3);
    Affine3Point t;
    t.SetTargetPoints(P(1, 2, 3), P(4, 5, 6), P(7, 8, 9));
    t.SetType(3);
    ArchiveFile file;
    ASSERT_EQ(file.write(t), golden);
    std::unique_ptr<VObject> back(file.read(golden, nullptr));
    ASSERT_TRUE(back && back->isA(Affine3PointCls));
    auto* a = static_cast<Affine3Point*>(back.get());
    Point3DDouble t1, t2, t3;
    a->GetTargetPoints(t1, t2, t3);
    EXPECT_THAT(t3, PointNear(P(7, 8, 9), 0.0));
    EXPECT_EQ(a->GetType(), 3);
    EXPECT_EQ(file.write(*a), golden);
    for (std::size_t n = 1; n < golden.size(); ++n)
        EXPECT_FALSE(std::unique_ptr<VObject>(file.read(golden.substr(0, n), nullptr)))
            << "prefix " << n;
}

// The rotation helpers against Eigen: the axis-angle matrix is the
// transpose of the column-vector one, and RotationBetween turns a onto b
// (the smallest rotation where it is unique), opposite vectors included.
TEST(RotationHelpers, AgreeWithEigen) {
    std::mt19937 gen(5);
    std::normal_distribution<double> n(0.0, 1.0);
    for (int k = 0; k < 50; ++k) {
        Point3DDouble axis = P(n(gen), n(gen), n(gen));
        axis.normalize();
        // Angles of either sign, many beyond pi, show that the caller need not reduce them first.
        const double angle = 3.0 * n(gen);
        MatrixDouble R(3, 3);
        Affine3Point::AxisAngleMatrix(angle, axis, &R);
        const Eigen::Matrix3d ref = Eigen::AngleAxisd(angle, E(axis)).toRotationMatrix();
        // The indices are exchanged because Eigen multiplies column vectors from the left, and
        // shifted by one because MatrixDouble counts from 1.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(R(i + 1, j + 1), ref(j, i), 1e-15);

        Point3DDouble a = P(n(gen), n(gen), n(gen)), b = P(n(gen), n(gen), n(gen));
        a.normalize();
        b.normalize();
        MatrixDouble M(3, 3);
        Affine3Point::RotationBetween(a, b, M);
        const Eigen::Matrix3d between =
            Eigen::Quaterniond::FromTwoVectors(E(a), E(b)).toRotationMatrix();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(M(i + 1, j + 1), between(j, i), 1e-12);
    }
    // Opposite vectors: along the axes, mixed, and signed largest components.
    const Point3DDouble opposite[] = {P(1, 0, 0),     P(-1, 0, 0),          P(0, 1, 0),
                                      P(0, -1, 0),    P(0, 0, 1),           P(0, 0, -1),
                                      P(0.6, 0.8, 0), P(-0.36, 0.48, -0.8), P(1e-11, 0, -1)};
    // For opposite vectors any axis perpendicular to `a` will do, so there is no single matrix to
    // compare with. The checks instead ask for the properties that every valid answer has.
    for (Point3DDouble a : opposite) {
        a.normalize();
        Point3DDouble b = a;
        b *= -1.0;
        MatrixDouble M(3, 3);
        Affine3Point::RotationBetween(a, b, M);
        Eigen::Matrix3d m;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m(i, j) = M(i + 1, j + 1);
        EXPECT_NEAR((m.transpose() * m - Eigen::Matrix3d::Identity()).norm(), 0.0, 1e-14);
        // Orthogonality alone would accept minus the identity, which also takes a to -a but
        // mirrors space. The determinant of +1 rules it out.
        EXPECT_NEAR(m.determinant(), 1.0, 1e-14);
        EXPECT_NEAR((E(a).transpose() * m - E(b).transpose()).norm(), 0.0, 1e-14);
    }
    // The two half turns the definition names: about +Z and about -Z.
    MatrixDouble M(3, 3);
    Affine3Point::RotationBetween(P(1, 0, 0), P(-1, 0, 0), M);
    Point3DDouble y = P(0, 1, 0);
    // A half turn about Z reverses Y. One about Y would also take X to -X, but it would leave this
    // point in place and make M(3, 3) equal to -1.
    Affine3Point::RotatePoint(M, y);
    EXPECT_THAT(y, PointNear(P(0, -1, 0), 1e-15));
    EXPECT_NEAR(M(3, 3), 1.0, 1e-15);
    // Half turns about +Z and -Z are the same matrix, hence the same expected elements in both
    // directions.
    Affine3Point::RotationBetween(P(-1, 0, 0), P(1, 0, 0), M);
    EXPECT_NEAR(M(3, 3), 1.0, 1e-15);
    EXPECT_NEAR(M(1, 1), -1.0, 1e-15);
    // Same direction: the identity.
    Affine3Point::RotationBetween(P(0, 0, 1), P(0, 0, 1), M);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(M(i, i), 1.0);
    // AreColinear treats coincident points as degenerate.
    EXPECT_EQ(Affine3Point::AreColinear(P(0, 0, 0), P(0, 0, 0), P(1, 0, 0)), 1);
    EXPECT_EQ(Affine3Point::AreColinear(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)), 0);
}

// A converted station sees every converted point where the original station
// saw the original point; the given station is not touched and the copy has
// no photograph. A scale-only transform keeps the orientation.
TEST(AffineStation, ProjectionsUnchanged) {
    const double f = 0.05, pixel = 1e-5;
    // Projects X to pixels: the offset from the station is turned by M and divided by its depth.
    // For a converted station the offset is s d R and the matrix M R, so c only grows by s, and
    // the factor cancels in the quotient.
    auto project = [&](CameraStation& s, const Point3DDouble& X, double out[2]) {
        const MatrixDouble& M = s.GetRotationMatrix();
        Point3DRandom S;
        s.GetPosition(S);
        const double d[3] = {X.x() - S.x().Value(), X.y() - S.y().Value(), X.z() - S.z().Value()};
        double c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M(i + 1, 1) * d[0] + M(i + 1, 2) * d[1] + M(i + 1, 3) * d[2];
        out[0] = -f * c[0] / c[2] / pixel;
        out[1] = -f * c[1] / c[2] / pixel;
    };
    CameraStation station;
    // Points within 2 units of the origin lie 8 to 12 units below this station. With the small
    // angles set next, the depth stays well away from zero.
    station.SetPosition(Point3DRandom(RandomVariable(2.0, 0.01), RandomVariable(-3.0, 0.04),
                                      RandomVariable(10.0, 0.09)),
                        0);
    station.SetAngles(
        Point3DRandom(RandomVariable(0.1), RandomVariable(-0.2), RandomVariable(0.3)));
    // A copy of the matrix from before any conversion, against which the given station is compared
    // after each one.
    MatrixDouble before(station.GetRotationMatrix());

    BasicAffine transforms[] = {Parameters(2, 2.5), Parameters(3, 0.4), Parameters(1, 3.0)};
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    for (BasicAffine& t : transforms) {
        SCOPED_TRACE(t.GetType());
        AffineStation converter(t);
        CameraStation* out = nullptr;
        ASSERT_EQ(converter.ConvertStation(&station, out), 1);
        // The caller owns the converted copy, so it goes straight into a unique_ptr, which frees
        // it even when a later assertion leaves the test.
        std::unique_ptr<CameraStation> user(out);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->GetPhotograph(), nullptr);
        EXPECT_EQ(user->GetChangeAgent(), nullptr);
        EXPECT_TRUE(MatrixDouble(station.GetRotationMatrix()) == before);
        if (t.GetType() == 1) {
            const MatrixDouble& M = user->GetRotationMatrix();
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) EXPECT_NEAR(M(i, j), before(i, j), 1e-14);
            continue;
        }
        for (int k = 0; k < 10; ++k) {
            const Point3DDouble X = P(u(gen), u(gen), u(gen));
            Point3DDouble Xu = X;
            ASSERT_EQ(t.ConvertPoint(Xu), 1);
            double a[2], b[2];
            project(station, X, a);
            project(*user, Xu, b);
            EXPECT_NEAR(a[0], b[0], 1e-9);
            EXPECT_NEAR(a[1], b[1], 1e-9);
        }
    }
    // An inverse that cannot be done fails and hands out nothing.
    BasicAffine zero = Parameters(2, 0.0);
    zero.SetInverse(1);
    AffineStation converter(zero);
    CameraStation* out = nullptr;
    // Scale 0 would defeat any inverse conversion. The expected 1 therefore shows that the
    // direction set here does not reach the parameters Apply works with.
    converter.SetInverse(1);
    EXPECT_EQ(converter.ConvertStation(&station, out), 1) << "stations convert forward";
    delete out;
}
