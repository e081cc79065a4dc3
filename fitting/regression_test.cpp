#include "fitting/colinear.h"

#include "fitting/coplanar.h"
#include "fitting/snap_to_grid.h"
#include "numerics/point_3d_double.h"
#include "platform/views/v_ord_collect.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// A list of new points that deletes what it holds at the end (the fits
// replace the members).
struct PointList {
    VOrdCollect list;
    explicit PointList(const std::vector<Eigen::Vector3d>& points) {
        for (const auto& p : points) list.add(new Point3DDouble(p.x(), p.y(), p.z()));
    }
    ~PointList() {
        for (VObject* p : list) delete p;
    }
    Eigen::Vector3d At(int i) const {
        auto* p = static_cast<Point3DDouble*>(list.idAt(i));
        return {p->x(), p->y(), p->z()};
    }
};

// Points along origin + t dir with Gaussian noise of the given size.
std::vector<Eigen::Vector3d> NoisyLine(Eigen::Vector3d origin, Eigen::Vector3d dir, double noise,
                                       int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<Eigen::Vector3d> out;
    for (int i = 0; i < n; ++i)
        out.push_back(origin + 0.7 * (i - n / 2.0 + 0.5) * dir.normalized() +
                      noise * Eigen::Vector3d(g(gen), g(gen), g(gen)));
    return out;
}

std::vector<Eigen::Vector3d> NoisyPlane(Eigen::Vector3d origin, Eigen::Vector3d normal,
                                        double noise, int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    std::normal_distribution<double> g(0.0, 1.0);
    const Eigen::Vector3d nn = normal.normalized();
    const Eigen::Vector3d a = nn.unitOrthogonal(), b = nn.cross(a);
    std::vector<Eigen::Vector3d> out;
    for (int i = 0; i < n; ++i)
        out.push_back(origin + u(gen) * a + u(gen) * b + noise * g(gen) * nn);
    return out;
}

double Count(const std::vector<Eigen::Vector3d>& pts) {
    return static_cast<double>(pts.size());
}

// The centred points' singular values (largest first).
Eigen::Vector3d SingularValues(const std::vector<Eigen::Vector3d>& pts) {
    Eigen::MatrixXd A(static_cast<Eigen::Index>(pts.size()), 3);
    Eigen::Vector3d c = Eigen::Vector3d::Zero();
    for (const auto& p : pts) c += p;
    c /= Count(pts);
    for (Eigen::Index i = 0; i < A.rows(); ++i)
        A.row(i) = (pts[static_cast<std::size_t>(i)] - c).transpose();
    return Eigen::JacobiSVD<Eigen::MatrixXd>(A).singularValues();
}

// The least distance RMS of any line or plane, from the SVD.
double BestLineRms(const std::vector<Eigen::Vector3d>& pts) {
    const Eigen::Vector3d s = SingularValues(pts);
    return std::sqrt((s(1) * s(1) + s(2) * s(2)) / Count(pts));
}
double BestPlaneRms(const std::vector<Eigen::Vector3d>& pts) {
    return SingularValues(pts)(2) / std::sqrt(Count(pts));
}

}  // namespace

// Halves away from zero, negative values, multiples kept, per axis, large
// quotients without overflow; a grid that is no positive size changes
// nothing and fails.
TEST(SnapToGrid, Table) {
    struct Case {
        double grid, v, want;
    } cases[] = {
        {0.5, 1.26, 1.5},
        {0.5, 1.24, 1.0},
        {0.5, 1.25, 1.5},
        {0.5, -1.25, -1.5},
        {0.5, 0.0, 0.0},
        {1.0, 2.5, 3.0},
        {1.0, -2.5, -3.0},
        {0.5, -3.0, -3.0},
        {1.0, 0.49999999999999994, 0.0},
        {1.0, 3e9 + 0.5, 3e9 + 1.0},
        {0.001, -5e12, -5e12},
        {1e-300, 1e300, 1e300},
    };
    for (const Case& c : cases) {
        VOrdCollect list;
        Point3DDouble p(c.v, -c.v, 0.0);
        list.add(&p);
        SnapToGrid snap(&list, c.grid);
        ASSERT_EQ(snap.Compute(), 1);
        EXPECT_EQ(p.x(), c.want) << c.v << " on " << c.grid;
        EXPECT_EQ(p.y(), c.v == 0.0 ? 0.0 : -c.want) << "each axis on its own";
        EXPECT_EQ(p.z(), 0.0);
    }
    VOrdCollect empty;
    EXPECT_EQ(SnapToGrid(&empty, 0.5).Compute(), 1);
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        VOrdCollect list;
        Point3DDouble p(1.26, 2.0, 3.0);
        list.add(&p);
        EXPECT_EQ(SnapToGrid(&list, bad).Compute(), 0) << bad;
        EXPECT_EQ(p.x(), 1.26);
    }
}

// The best line agrees with the SVD optimum for lines in every direction,
// and the points end on the fitted line.
TEST(Colinear, BestLineAgreesWithSvd) {
    const Eigen::Vector3d dirs[] = {{1, 0, 0},   {0, 1, 0},    {0, 0, 1},      {1, 2, 3},
                                    {-1, 2, -3}, {3, -1, 0.2}, {-0.2, -0.3, 1}};
    unsigned seed = 1;
    for (const auto& d : dirs) {
        SCOPED_TRACE(testing::Message() << d.transpose());
        const auto pts = NoisyLine({2, -1, 4}, d, 0.01, 25, seed++);
        PointList list(pts);
        Colinear fit(&list.list, Colinear::kBestLine);
        ASSERT_EQ(fit.Solve(), 1);
        const double best = BestLineRms(pts);
        EXPECT_LE(fit.GetRms(), best * (1 + 1e-6));
        EXPECT_GE(fit.GetRms(), best * (1 - 1e-9));
        // The projections lie on one line.
        EXPECT_LT(SingularValues({list.At(0), list.At(5), list.At(12), list.At(24)})(1), 1e-9);
    }
}

// The constrained modes against their analytic answers: parallel to the
// x-y plane the line keeps the mean z; parallel to z it keeps the mean x
// and y.
TEST(Colinear, ConstrainedModes) {
    {
        const auto pts = NoisyLine({1, 2, 3}, {1, 0.1, 0.05}, 0.01, 30, 41);
        PointList list(pts);
        Colinear fit(&list.list, Colinear::kParallelPlane);
        ASSERT_EQ(fit.Solve(), 1);
        EXPECT_EQ(fit.GetConstraintType(), 1);
        double zMean = 0;
        std::vector<Eigen::Vector3d> flat;
        for (const auto& p : pts) zMean += p.z() / Count(pts);
        double zVar = 0;
        for (const auto& p : pts) {
            zVar += (p.z() - zMean) * (p.z() - zMean) / Count(pts);
            flat.push_back({p.x(), p.y(), 0.0});
        }
        const double want = std::sqrt(zVar + std::pow(BestLineRms(flat), 2));
        EXPECT_NEAR(fit.GetRms(), want, 1e-6 * want);
        for (int i = 0; i < 30; ++i) EXPECT_NEAR(list.At(i).z(), zMean, 1e-8);
    }
    {
        const auto pts = NoisyLine({1, 2, 3}, {0.02, -0.03, 1}, 0.01, 30, 42);
        PointList list(pts);
        Colinear fit(&list.list, Colinear::kParallelAxis);
        ASSERT_EQ(fit.Solve(), 1);
        EXPECT_EQ(fit.GetConstraintType(), 6);
        Eigen::Vector3d mean = Eigen::Vector3d::Zero();
        for (const auto& p : pts) mean += p / Count(pts);
        double sum = 0;
        for (const auto& p : pts) sum += (p - mean).head<2>().squaredNorm();
        const double want = std::sqrt(sum / Count(pts));
        EXPECT_NEAR(fit.GetRms(), want, 1e-6 * want);
        for (int i = 0; i < 30; ++i) {
            EXPECT_NEAR(list.At(i).x(), mean.x(), 1e-8);
            EXPECT_NEAR(list.At(i).y(), mean.y(), 1e-8);
        }
    }
    {
        // Nearest axis x: the line keeps the mean y and z.
        const auto pts = NoisyLine({1, 2, 3}, {1, 0.04, -0.02}, 0.01, 20, 43);
        PointList list(pts);
        Colinear fit(&list.list, Colinear::kParallelAxis);
        ASSERT_EQ(fit.Solve(), 1);
        EXPECT_EQ(fit.GetConstraintType(), 4);
        EXPECT_NEAR(list.At(0).y(), list.At(19).y(), 1e-8);
        EXPECT_NEAR(list.At(0).z(), list.At(19).z(), 1e-8);
    }
}

// Exact lines fit with RMS 0 and unchanged points, two points included;
// fewer than two distinct points fail and leave the list alone.
TEST(Colinear, ExactAndDegenerate) {
    for (int n : {2, 7}) {
        const auto pts = NoisyLine({0.5, 1, -2}, {1, 1, 1}, 0.0, n, 3);
        PointList list(pts);
        Colinear fit(&list.list, Colinear::kBestLine);
        ASSERT_EQ(fit.Solve(), 1) << n;
        EXPECT_NEAR(fit.GetRms(), 0.0, 1e-10);
        for (int i = 0; i < n; ++i) EXPECT_LT((list.At(i) - pts[i]).norm(), 1e-9);
    }
    PointList same({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    VObject* first = same.list.idAt(0);
    Colinear fit(&same.list, Colinear::kBestLine);
    EXPECT_EQ(fit.Solve(), 0);
    EXPECT_EQ(fit.GetRms(), -1.0);
    EXPECT_EQ(same.list.idAt(0), first);
    PointList one({{1, 2, 3}});
    EXPECT_EQ(Colinear(&one.list, 0).Solve(), 0);
}

// The best plane agrees with the SVD optimum for planes of every
// orientation, normals with negative y among them.
TEST(Coplanar, BestPlaneAgreesWithSvd) {
    const Eigen::Vector3d normals[] = {{0, 0, 1},       {1, 0, 0},   {0, 1, 0},   {1, -2, 0.5},
                                       {0.3, -1, -0.4}, {-1, -1, 1}, {2, 0.1, -3}};
    unsigned seed = 10;
    for (const auto& n : normals) {
        SCOPED_TRACE(testing::Message() << n.transpose());
        const auto pts = NoisyPlane({1, 2, 3}, n, 0.01, 30, seed++);
        PointList list(pts);
        Coplanar fit(&list.list, 0);
        ASSERT_EQ(fit.Solve(), 1);
        const double best = BestPlaneRms(pts);
        EXPECT_LE(fit.GetRms(), best * (1 + 1e-6));
        EXPECT_GE(fit.GetRms(), best * (1 - 1e-9));
        std::vector<Eigen::Vector3d> projected;
        for (int i = 0; i < 30; ++i) projected.push_back(list.At(i));
        EXPECT_LT(SingularValues(projected)(2), 1e-9);
    }
}

// Parallel to the nearest coordinate plane: a nearly horizontal plane keeps
// the mean z; a nearly vertical one the mean x.
TEST(Coplanar, ParallelToCoordinatePlane) {
    struct Case {
        Eigen::Vector3d normal;
        int type;
        int axis;  // the coordinate the projected points share
    } cases[] = {{{0.02, 0.01, 1}, 1, 2}, {{1, 0.03, -0.02}, 2, 0}, {{0.01, -1, 0.03}, 3, 1}};
    for (const Case& c : cases) {
        const auto pts = NoisyPlane({1, 2, 3}, c.normal, 0.01, 25, 77);
        PointList list(pts);
        Coplanar fit(&list.list, 1);
        ASSERT_EQ(fit.Solve(), 1);
        EXPECT_EQ(fit.GetConstraintType(), c.type);
        double mean = 0, var = 0;
        for (const auto& p : pts) mean += p(c.axis) / Count(pts);
        for (const auto& p : pts) var += (p(c.axis) - mean) * (p(c.axis) - mean) / Count(pts);
        EXPECT_NEAR(fit.GetRms(), std::sqrt(var), 1e-6 * std::sqrt(var));
        for (int i = 0; i < 25; ++i) EXPECT_NEAR(list.At(i)(c.axis), mean, 1e-8);
    }
}

// The start needs the first point and its two farthest points to span a
// plane, whatever the others do.
TEST(Coplanar, StartFailures) {
    PointList inLine({{0, 0, 0}, {5, 0, 0}, {-4, 0, 0}, {0, 1, 0}, {1, 1, 1}});
    EXPECT_EQ(Coplanar(&inLine.list, 0).Solve(), 0);
    PointList two({{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(Coplanar(&two.list, 0).Solve(), 0);
    PointList exact({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {3, 2, 1}});
    Coplanar fit(&exact.list, 0);
    ASSERT_EQ(fit.Solve(), 1);
    EXPECT_NEAR(fit.GetRms(), 0.0, 1e-12);
}
