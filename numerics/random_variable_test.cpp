/*
 * Checks the variance and flag rules of RandomVariable, then how matrices, vectors and points
 * built from it carry them through their own operations. Most expected variances follow from
 * averaging two operands at a time, so the order and number of steps in an algorithm shows in its
 * result, and rearranging a computation can break a test though the values stay right. The record
 * tests compare written bytes with fixed sequences, read them back and feed in damaged ones.
 */
#include "numerics/random_variable.h"

#include "numerics/matrix_random.h"
#include "numerics/numerics_test_support.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "numerics/vector_random.h"

#include <gtest/gtest.h>

using namespace numtest;

namespace {

// Compares value and variance within gtest's few-ulp tolerance and the flag exactly. The checks
// are non-fatal, so one call can report several mismatches, each labelled with what.
void expectVariable(const RandomVariable& r, double value, double variance, int fixed,
                    const std::string& what) {
    EXPECT_DOUBLE_EQ(r.getValue(), value) << what;
    EXPECT_DOUBLE_EQ(r.variance(), variance) << what;
    EXPECT_EQ(r.fixed(), fixed) << what;
}

}  // namespace

// A combination takes the mean of the variances (not their sum) and is
// fixed only when both operands are; numbers keep variance and flag.
TEST(RandomVariable, ArithmeticTable) {
    // Arguments are value, variance, flag. f3 and n3 differ only in the flag, so the two products
    // with f2 isolate its effect: both have variance (1 + 0) / 2 = 0.5, but only f2 * f3 stays
    // fixed.
    const RandomVariable a(1, 4), b(2, 2), f2(2, 1, 1), f3(3, 0, 1), n3(3, 0, 0), five(5, 9);
    struct Case {
        const char* name;
        RandomVariable result;
        double value, variance;
        int fixed;
    };
    // Starts fixed and with variance 4, so that the assignment of a number is seen to clear both.
    RandomVariable assigned(1, 4, 1);
    assigned = 7.0;
    RandomVariable accumulated(a);
    accumulated += b;
    RandomVariable decreased(a);
    decreased -= b;
    RandomVariable scaled(five);
    scaled *= 3.0;
    const Case cases[] = {
        {"sum", a + b, 3, 3, 0},
        {"difference", a - b, -1, 3, 0},
        {"product of fixed", f2 * f3, 6, 0.5, 1},
        {"product with unfixed", f2 * n3, 6, 0.5, 0},
        {"+=", accumulated, 3, 3, 0},
        {"-=", decreased, -1, 3, 0},
        {"times a number", five * 2.0, 10, 9, 0},
        {"plus a number", f2 + 1.5, 3.5, 1, 1},
        {"*= a number", scaled, 15, 9, 0},
        {"negation", -f2, -2, 1, 1},
        {"assigning a number", assigned, 7, 0, 0},
    };
    for (const Case& c : cases) expectVariable(c.result, c.value, c.variance, c.fixed, c.name);
    EXPECT_EQ(a < b, 1);
    EXPECT_EQ(b < a, 0);
    // Equal values are not less than each other, so the comparison is strict.
    EXPECT_EQ(a < a, 0);
}

TEST(RandomVariable, StandardDeviation) {
    RandomVariable r;
    r.setStdDev(-0.5);
    expectVariable(r, 0, 0.25, 1, "negative deviation");
    EXPECT_EQ(r.stdDev(), 0.5);
    // The flag is still set from the negative deviation above, so this also shows that zero clears
    // it.
    r.setStdDev(0.0);
    expectVariable(r, 0, 0, 0, "zero deviation");
    r.setStdDev(3.0);
    EXPECT_EQ(r.stdDev(), 3.0);
}

using RandomVariableDeathTest = ::testing::Test;

TEST_F(RandomVariableDeathTest, NegativeVariancesAreFatal) {
    // The threadsafe style runs each death test in a freshly started process instead of continuing
    // from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(RandomVariable(1.0, -1.0), assertionPattern("vVar>=0.0"));
    EXPECT_DEATH(RandomVariable(1.0, -1.0, 1), assertionPattern("vVar>=0.0"));
    RandomVariable r(1.0);
    // Writing through the reference gets past the constructor's check, so stdDev() and putTo()
    // must each check again.
    r.variance() = -2.0;
    EXPECT_DEATH(r.stdDev(), assertionPattern("variance >= 0.0"));
    ArchiveFile file;
    EXPECT_DEATH(file.write(r), assertionPattern("variance >= 0.0"));
    // The product may not be written into one of its own factors; the pattern is the text of the
    // assertion that guards this.
    MatrixRandom A(2, 2);
    EXPECT_DEATH(A.multiply(A, A), assertionPattern("((const MatrixRandom*)this != &A) && "
                                                    "((const MatrixRandom*)this != &B)"));
}

TEST(RandomVariableRecord, GoldenBytesAndReadBack) {
    // After the class name come the fields in putTo's order: version, value, variance, flag.
    const Bytes golden =
        Bytes("Bc") + "RandomVariable" + kCRLF + "o" + kD1 + kD1_5 + kD0_25 + le(1);
    ArchiveFile file;
    EXPECT_EQ(file.write(RandomVariable(1.5, 0.25, 1)), golden);
    RandomVariable back;
    // Given an object, read fills it and returns that same pointer.
    EXPECT_EQ(file.read(golden, &back), &back);
    expectVariable(back, 1.5, 0.25, 1, "read back");
    // A negative variance cannot have been written: the file is damaged.
    const Bytes negative = Bytes("Bc") + "RandomVariable" + kCRLF + "o" + kD1 + kD1_5 +
                           Bytes("\x00\x00\x00\x00\x00\x00\xF0\xBF", 8) + le(0);
    // Values that differ from those in the record, so a partly applied read would show.
    RandomVariable untouched(4.0);
    EXPECT_EQ(file.read(negative, &untouched), nullptr);
    expectVariable(untouched, 4, 0, 0, "negative variance");
}

TEST(MatrixRandom, ElementsAndProducts) {
    MatrixRandom M(2, 2);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) expectVariable(M(i, j), 0, 0, 0, "new element");
    // The product's variance is a running mean of its terms' variances.
    MatrixRandom A(1, 2), B(2, 1), C(1, 1);
    A(1, 1) = RandomVariable(1, 2), A(1, 2) = RandomVariable(1, 4);
    B(1, 1) = RandomVariable(1, 2), B(2, 1) = RandomVariable(1, 4);
    // Each product has the variance of its equal factors, 2 and 4. Added in turn to a zero start
    // they give (0 + 2) / 2 = 1, then (1 + 4) / 2 = 2.5, not the plain mean 3.
    C.multiply(A, B);
    expectVariable(C(1, 1), 2, 2.5, 0, "product");

    MatrixRandom S(A);
    // The factor's variance of 100 is ignored: the element keeps its 4, where the mean rule would
    // give 52.
    S.scale(RandomVariable(3.0, 100.0));
    expectVariable(S(1, 2), 3, 4, 0, "scale");
    S += A;
    expectVariable(S(1, 2), 4, 4, 0, "+=");
    S -= A;
    expectVariable(S(1, 2), 3, 4, 0, "-=");
    MatrixRandom T(2, 1);
    // A still holds its first values, so scaling and updating the copy S did not reach it.
    T.transpose(A);
    expectVariable(T(2, 1), 1, 4, 0, "transpose");
    S.zero();
    expectVariable(S(1, 1), 0, 0, 0, "zero");
}

// Solves a 2 by 2 system in place: B receives the solution and A its own inverse, here with
// determinant 5. The variances pin down the exact sequence of elimination steps.
TEST(MatrixRandom, SolveUsesValuesAndAveragesVariances) {
    MatrixRandom A(2, 2), B(2, 1);
    A(1, 1) = RandomVariable(2, 1), A(1, 2) = RandomVariable(1, 1);
    A(2, 1) = RandomVariable(1, 1), A(2, 2) = RandomVariable(3, 1);
    B(1, 1) = RandomVariable(3, 0), B(2, 1) = RandomVariable(4, 0);
    ASSERT_EQ(A.solve(B), 1);
    // 2x + y = 3, x + 3y = 4. Pivots (2, 2) then (1, 1); each pivot becomes
    // RandomVariable(1.0) before its row is scaled, and every update
    // averages the variances twice (product, then difference).
    expectVariable(B(1, 1), 1.0, 0.25, 0, "x");
    // y is updated in the second step by x times the factor 1/3. Their variances 0.25 and 1
    // average to 0.625, and the difference with the right side's 0 halves that to 0.3125.
    expectVariable(B(2, 1), 1.0, 0.3125, 0, "y");
    expectVariable(A(1, 1), 0.6, 0, 0, "inverse (1, 1)");
    expectVariable(A(1, 2), -0.2, 0.25, 0, "inverse (1, 2)");
    expectVariable(A(2, 1), -0.2, 0.25, 0, "inverse (2, 1)");
    expectVariable(A(2, 2), 0.4, 0.3125, 0, "inverse (2, 2)");
    MatrixRandom Z(2, 2);
    // A zero matrix has no pivot, and the result 0 reports it as singular.
    EXPECT_EQ(Z.invert(), 0);
}

TEST(VectorRandom, ProductsNormsAndNormalize) {
    VectorRandom a(2), b(3);
    EXPECT_EQ(a.dot(b).getValue(), 0.0);
    a(1) = RandomVariable(3, 1);
    a(2) = RandomVariable(4, 1);
    // The norm comes back with variance 0 although both components have variance 1.
    expectVariable(a.norm(), 5, 0, 0, "norm");
    a(2) = RandomVariable(4, 2);
    EXPECT_EQ(a.normalize(), 1);
    // Dividing by the length 5 changes the values only; each component keeps its own variance.
    expectVariable(a(1), 0.6, 1, 0, "normalized x");
    expectVariable(a(2), 0.8, 2, 0, "normalized y");
    VectorRandom tiny(2);
    // A length of 1e-11 counts as too short to normalize: the call returns 0 and the vector stays
    // as it was.
    tiny(1) = RandomVariable(1e-11, 3);
    EXPECT_EQ(tiny.normalize(), 0);
    expectVariable(tiny(1), 1e-11, 3, 0, "unchanged");
}

TEST(Point3DRandom, CoordinatesCarryTheirOwnVariances) {
    Point3DRandom p(RandomVariable(5, 2, 1), RandomVariable(1, 0), RandomVariable(0, 0));
    Point3DRandom q(RandomVariable(1, 4, 1), RandomVariable(1, 0), RandomVariable(0, 0));
    Point3DRandom d = p - q;
    expectVariable(d.x(), 4, 3, 1, "difference x");
    expectVariable(d.y(), 0, 0, 0, "difference y");
    expectVariable(d.z(), 0, 0, 0, "difference z");

    Point3DRandom e1(RandomVariable(1), RandomVariable(0), RandomVariable(0));
    Point3DRandom e2(RandomVariable(0), RandomVariable(1), RandomVariable(0));
    Point3DRandom c = e1.cross(e2);
    expectVariable(c.x(), 0, 0, 0, "cross x");
    expectVariable(c.z(), 1, 0, 0, "cross z");
    // Each coordinate's variance is the mean of the four variances involved.
    Point3DRandom u(RandomVariable(1, 4), RandomVariable(2, 8), RandomVariable(3, 12));
    Point3DRandom v(RandomVariable(4, 0), RandomVariable(5, 0), RandomVariable(6, 0));
    // Each of the two products averages its factors, to 4 and 6, and their difference averages
    // those to 5. The value is 2 * 6 - 3 * 5 = -3.
    expectVariable(u.cross(v).x(), -3, 5, 0, "cross variance");  // (8 + 0 + 12 + 0) / 4

    Point3DRandom s(p);
    s += q;
    expectVariable(s.x(), 6, 3, 1, "+=");
    // Subtracting q again restores the value 5 but not the variance 2: it goes from 3 to (3 + 4) /
    // 2 = 3.5.
    s -= q;
    expectVariable(s.x(), 5, 3.5, 1, "-=");
    // As with the matrix scale, the factor's variance, here 50, has no effect.
    s *= RandomVariable(2.0, 50.0);
    expectVariable(s.x(), 10, 3.5, 1, "*=");
    s = q;
    expectVariable(s.x(), 1, 4, 1, "=");

    Point2DRandom a(RandomVariable(1, 1), RandomVariable(2, 3));
    Point2DRandom b(a);
    // Subtracting equal points gives value 0, yet the variance remains (3 + 3) / 2 = 3.
    b -= a;
    expectVariable(b.y(), 0, 3, 0, "2D -=");

    // The by-value sum and differences follow the in-place forms and leave
    // their operands alone.
    Point3DRandom sum = p + q;
    expectVariable(sum.x(), 6, 3, 1, "sum x");
    expectVariable(sum.y(), 2, 0, 0, "sum y");
    expectVariable(p.x(), 5, 2, 1, "sum operand");
    Point2DRandom c2(RandomVariable(4, 5, 1), RandomVariable(7, 1, 1));
    Point2DRandom d2 = c2 - a;
    // The flag is lost because only c2 is fixed.
    expectVariable(d2.x(), 3, 3, 0, "2D difference x");
    expectVariable(d2.y(), 5, 2, 0, "2D difference y");
    expectVariable(c2.x(), 4, 5, 1, "2D difference operand");
    VectorRandom va(3), vb(3);
    va(1) = RandomVariable(5, 2, 1);
    vb(1) = RandomVariable(1, 4, 1);
    // vb(3) keeps its default variance 0, so the difference below has (6 + 0) / 2 = 3.
    va(3) = RandomVariable(-1, 6);
    VectorRandom vd = va - vb;
    ASSERT_EQ(vd.size(), 3);
    expectVariable(vd(1), 4, 3, 1, "vector difference 1");
    expectVariable(vd(3), -1, 3, 0, "vector difference 3");
}

// A point's record: three nested versions, the sizes, then one object
// record per coordinate; the first names the class RandomVariable, the
// other two refer to it by its class number.
TEST(Point3DRandomRecord, GoldenBytesAndReadBack) {
    Point3DRandom p(RandomVariable(1.5, 0.25, 1), RandomVariable(2, 0.5), RandomVariable(3));
    const Bytes golden = Bytes("Bc") + "Point3DRandom" + kCRLF + "o" + kD1 + kD1 + kD1 + le(1) +
                         le(3) +                                                                 //
                         "Bc" + "RandomVariable" + kCRLF + "o" + kD1 + kD1_5 + kD0_25 + le(1) +  //
                         "BC" + le(1) + "o" + kD1 + kD2 + kD0_5 + le(0) +                        //
                         "BC" + le(1) + "o" + kD1 + kD3 + kD0 + le(0);
    ArchiveFile file;
    EXPECT_EQ(file.write(p), golden);

    // With no target object, read creates one from the class name in the record, and the caller
    // has to delete it. The type is asserted before the cast relies on it.
    VObject* read = file.read(golden, nullptr);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->isA(Point3DRandomCls));
    auto* back = static_cast<Point3DRandom*>(read);
    expectVariable(back->x(), 1.5, 0.25, 1, "x");
    expectVariable(back->y(), 2, 0.5, 0, "y");
    expectVariable(back->z(), 3, 0, 0, "z");
    delete back;

    // A new point: all three coordinates the default variable.
    const Bytes fresh = Bytes("Bc") + "Point3DRandom" + kCRLF + "o" + kD1 + kD1 + kD1 + le(1) +
                        le(3) + "Bc" + "RandomVariable" + kCRLF + "o" + kD1 + kD0 + kD0 + le(0) +
                        "BC" + le(1) + "o" + kD1 + kD0 + kD0 + le(0) + "BC" + le(1) + "o" + kD1 +
                        kD0 + kD0 + le(0);
    EXPECT_EQ(file.write(Point3DRandom()), fresh);
}

TEST(Point3DRandomRecord, DamagedRecordsFailCleanly) {
    const Bytes head = Bytes("Bc") + "Point3DRandom" + kCRLF + "o" + kD1 + kD1 + kD1;
    const Bytes element = Bytes("Bc") + "RandomVariable" + kCRLF + "o" + kD1 + kD1 + kD0 + le(0);
    // Refers to the class by number, so it can only stand after element, which introduces the
    // name.
    const Bytes again = Bytes("BC") + le(1) + "o" + kD1 + kD1 + kD0 + le(0);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The first case has a wrong size but complete elements; the others have the right size and
    // fail at the third coordinate or before it. In each the whole read must return null, not a
    // partly filled point.
    const Case cases[] = {
        {"four coordinates", head + le(1) + le(4) + element + again + again + again},
        {"a coordinate that is a back-reference",
         head + le(1) + le(3) + element + again + Bytes("BO") + le(1)},
        {"a null coordinate", head + le(1) + le(3) + element + again + "0"},
        {"cut short", head + le(1) + le(3) + element},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case, so that no state from one failed read reaches the next.
        ArchiveFile file;
        EXPECT_EQ(file.read(c.bytes, nullptr), nullptr) << c.name;
    }
}
