/*
 * Checks the arithmetic, size rules and stored form of the double vectors and of the 2D and 3D
 * points that share their operations. The arithmetic tests compare results with values worked out
 * by hand, exactly where doubles can hold them. The death tests expect an assertion when sizes or
 * indices disagree. The record tests compare written bytes with a golden record, read that record
 * back, and then damage it to tell two outcomes apart: wrong sizes or cut data give null, while a
 * foreign version throws.
 */
#include "numerics/vector_double.h"

#include "numerics/numerics_test_support.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_3d_double.h"
#include "services/version_exception.h"

#include <gtest/gtest.h>

using namespace numtest;

namespace {

// Compares exactly, with no tolerance, so callers must pass results that doubles hold without
// rounding, such as 2.5. The label tells which operation failed, because the reported line lies in
// here.
void expectPoint(const Point3DDouble& p, double x, double y, double z, const char* what) {
    EXPECT_EQ(p.x(), x) << what;
    EXPECT_EQ(p.y(), y) << what;
    EXPECT_EQ(p.z(), z) << what;
}

}  // namespace

TEST(VectorDouble, ProductsNormsAndNormalize) {
    VectorDouble a(2), b(3);
    a(1) = 3, a(2) = 4;
    b(1) = 1, b(2) = 2, b(3) = 3;
    // Vectors of different sizes have the dot product 0 (no check fails).
    EXPECT_EQ(a.dot(b), 0.0);
    // 1 + 4 + 9 = 14, and the norm of (3, 4) below is the root of 9 + 16 = 25.
    EXPECT_EQ(b.dot(b), 14.0);
    EXPECT_EQ(a.norm(), 5.0);
    EXPECT_EQ(a.size(), 2);
    EXPECT_EQ(a.rows(), 1);

    struct Case {
        double x, y, z;
        int result;
        double nx, ny, nz;
    };
    // Each row holds the input, the expected return value and the expected coordinates. The rows
    // around 1e-10 pin the limit as inclusive.
    const Case cases[] = {
        {3, 4, 0, 1, 0.6, 0.8, 0},
        {1e-11, 0, 0, 0, 1e-11, 0, 0},  // shorter than 1e-10: unchanged
        {1e-10, 0, 0, 1, 1, 0, 0},      // exactly 1e-10 is long enough
        {0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ", " << c.z << ")");
        Point3DDouble p(c.x, c.y, c.z);
        // This must come before the coordinate checks, because normalize changes p in place. Those
        // checks allow a few units of rounding, since 0.6 and 0.8 have no exact double.
        EXPECT_EQ(p.normalize(), c.result) << c.x;
        EXPECT_DOUBLE_EQ(p.x(), c.nx) << c.x;
        EXPECT_DOUBLE_EQ(p.y(), c.ny) << c.x;
        EXPECT_DOUBLE_EQ(p.z(), c.nz) << c.x;
    }
}

TEST(Point3DDouble, Arithmetic) {
    Point3DDouble p(1, 2, 3), q(4, 5, 6);
    expectPoint(Point3DDouble(1, 0, 0).cross(Point3DDouble(0, 1, 0)), 0, 0, 1, "cross");
    // x = 2*6 - 3*5 = -3, y = 3*4 - 1*6 = 6, z = 1*5 - 2*4 = -3.
    expectPoint(p.cross(q), -3, 6, -3, "cross");
    expectPoint(q - p, 3, 3, 3, "difference");
    Point3DDouble r(p);
    r += q;
    expectPoint(r, 5, 7, 9, "+=");
    r -= p;
    expectPoint(r, 4, 5, 6, "-=");
    r *= 0.5;
    expectPoint(r, 2, 2.5, 3, "*=");
    r = p;
    expectPoint(r, 1, 2, 3, "=");
    r.swapYZ();
    expectPoint(r, 1, 3, 2, "swapYZ");
    EXPECT_TRUE(p == Point3DDouble(1, 2, 3));
    EXPECT_TRUE(p != q);
    // A point is a 1 by 3 matrix: a row vector times a matrix.
    MatrixDouble R(3, 3);
    R.zero();
    // Column 1 picks y, column 2 picks x and column 3 doubles z, so (1, 2, 3) becomes (2, 1, 6). A
    // matrix applied from the other side would give the same result here, as R is symmetric.
    R(1, 2) = 1, R(2, 1) = 1, R(3, 3) = 2;
    Point3DDouble turned;
    turned.multiply(p, R);
    expectPoint(turned, 2, 1, 6, "row times matrix");
    // This changes p itself, so checks that need (1, 2, 3) have to stand above it.
    p.scale(-1.0);
    expectPoint(p, -1, -2, -3, "scale");

    Point2DDouble a(1, 2), b(0.5, 0.25);
    a += b;
    EXPECT_EQ(a.x(), 1.5);
    EXPECT_EQ(a.y(), 2.25);
    // Takes a back to exactly (1, 2), as 0.5 and 0.25 are exact in binary, and the doubling then
    // gives (2, 4).
    a -= b;
    a *= 2.0;
    EXPECT_EQ(a.x(), 2.0);
    EXPECT_EQ(a.y(), 4.0);
}

using PointDeathTest = ::testing::Test;

TEST_F(PointDeathTest, SizesMustAgree) {
    // In this style each death test runs its statement in a newly started process, which avoids
    // forking while other threads hold locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Point3DDouble p(1, 2, 3);
    Point2DDouble q(1, 2);
    EXPECT_DEATH(p = q, assertionPattern("numRows == M.numRows && numCols == M.numCols"));
    VectorDouble v(3);
    // One index past the end. The vector index becomes the column of row 1, so it is the matrix
    // check that fires.
    EXPECT_DEATH(v(4), assertionPattern("rowIndex >= 1 && rowIndex <= numRows && colIndex >= 1 && "
                                        "colIndex <= numCols"));
    VectorDouble two(2);
    EXPECT_DEATH(v += two, assertionPattern("(B.cols() == cols()) && (B.rows() == rows())"));
}

// The point's record nests three versions (point, vector, matrix) before
// the sizes and the coordinates.
TEST(Point3DDoubleRecord, GoldenBytesAndReadBack) {
    // After the versions come the row count 1, the column count 3 and the coordinates. kD1
    // therefore stands both for version 1.0 and for the coordinate 1.
    const Bytes golden = Bytes("Bc") + "Point3DDouble" + kCRLF + "o" + kD1 + kD1 + kD1 + le(1) +
                         le(3) + kD1 + kD2 + kD3;
    ArchiveFile file;
    EXPECT_EQ(file.write(Point3DDouble(1, 2, 3)), golden);

    VObject* read = file.read(golden, nullptr);
    // Stops the test here, as the cast and the dereference below need a real point.
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->isA(Point3DDoubleCls));
    auto* p = static_cast<Point3DDouble*>(read);
    EXPECT_TRUE(*p == Point3DDouble(1, 2, 3));
    // With no target passed in, read made a new object, which the test has to delete.
    delete p;

    const Bytes point2 =
        Bytes("Bc") + "Point2DDouble" + kCRLF + "o" + kD1 + kD1 + kD1 + le(1) + le(2) + kD3 + kD4;
    EXPECT_EQ(file.write(Point2DDouble(3, 4)), point2);
}

TEST(Point3DDoubleRecord, DamagedRecordsFailCleanly) {
    const Bytes head = Bytes("Bc") + "Point3DDouble" + kCRLF + "o";
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // In the first two rows the coordinates match the stated sizes, so it is the sizes that are
    // refused and not a lack of data. The last two rows end too early.
    const Case cases[] = {
        {"a point of four coordinates",
         head + kD1 + kD1 + kD1 + le(1) + le(4) + kD1 + kD2 + kD3 + kD4},
        {"two rows", head + kD1 + kD1 + kD1 + le(2) + le(3) + kD1 + kD2 + kD3 + kD1 + kD2 + kD3},
        {"cut in the coordinates", head + kD1 + kD1 + kD1 + le(1) + le(3) + kD1},
        {"cut in the versions", head + kD1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveFile file;
        EXPECT_EQ(file.read(c.bytes, nullptr), nullptr) << c.name;
    }
    // Another version at any level throws.
    for (int level = 0; level < 3; ++level) {
        // Exactly one version is wrong in each pass: level 0 gives 2, 1, 1 and level 2 gives 1, 1,
        // 2. The rest of the record is valid, so nothing else can cause the exception.
        Bytes versions[3] = {kD1, kD1, kD1};
        versions[level] = kD2;
        Bytes bytes =
            head + versions[0] + versions[1] + versions[2] + le(1) + le(3) + kD1 + kD2 + kD3;
        ArchiveFile file;
        Point3DDouble into(0, 0, 0);
        EXPECT_THROW(file.read(bytes, &into), VersionException) << level;
    }
}
