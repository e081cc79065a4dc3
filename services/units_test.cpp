/*
 * Checks how a length unit turns metres into text and back, scales plain numbers and points, and
 * goes through an archive. The tests compare results with literal tables, so a changed factor,
 * name or rounding rule shows up as one failing row. Lengths are held in metres; the unit matters
 * where text or a scaled number is made or read.
 */
#include "services/units.h"

#include "platform/views/v_archiver.h"
#include "services/version_exception.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Uses SetIndex because it keeps a number outside the table, such as 42, where SetUnit would
// ignore it and leave the object in metres.
Units unitOf(int number) {
    Units u;
    u.SetIndex(number);
    return u;
}

// The rows fix the rounding: at least three significant digits (3.2808 ft gives 3.28), one decimal
// for larger values (12345.678 gives 12345.7), and no trailing zeros, so 1609.344 m is "1 mi" and
// not "1.00 mi".
TEST(Units, Format) {
    struct Case {
        int unit;
        double metres;
        const char* text;
    } cases[] = {
        {Units::kMetres, 1234.5, "1234.5 m"},
        {Units::kMillimetres, 0.05, "50 mm"},
        {Units::kMetres, 12.3456, "12.3 m"},
        {Units::kMetres, 123.456, "123.5 m"},
        {Units::kMetres, 12345.678, "12345.7 m"},
        // Seven significant digits from 100000 up, so the value reads back.
        {Units::kMetres, 100000, "100000 m"},
        {Units::kMetres, 123456, "123456 m"},
        {Units::kMetres, -1234567.8, "-1234568 m"},
        {Units::kKilometres, 1500, "1.5 km"},
        {Units::kFeet, 1, "3.28 ft"},
        {Units::kInches, 1, "39.4 in"},
        {Units::kMiles, 1609.344, "1 mi"},
        {Units::kYards, 0.9144, "1 yd"},
        {Units::kCentimetres, 0.25, "25 cm"},
        // An unknown unit shows the value unchanged.
        {Units::kUnknown, 2.5, "2.5 xx"},
        {42, 2.5, "2.5 xx"},
    };
    for (const Case& c : cases) EXPECT_EQ(unitOf(c.unit).Format(c.metres), c.text) << c.text;
    // FormatFixed has four decimals whatever the size, and unlike Format it keeps trailing zeros.
    EXPECT_EQ(unitOf(Units::kMillimetres).FormatFixed(0.0123456), "12.3456 mm");
    EXPECT_EQ(unitOf(Units::kMetres).FormatFixed(-2), "-2.0000 m");
    // Every digit of a surveyed coordinate, none invented.
    EXPECT_EQ(unitOf(Units::kMetres).FormatFull(2076.002668), "2076.002668 m");
    EXPECT_EQ(unitOf(Units::kMetres).FormatFull(-0.001), "-0.001 m");
    // 123456.789012 m is 123456789.012 mm: twelve significant digits have to survive the scaling.
    EXPECT_EQ(unitOf(Units::kMillimetres).FormatFull(123456.789012), "123456789.012 mm");
}

// A number without a unit is read in the object's own unit, and a unit in the text overrides it:
// "12" under feet and "12ft" under metres both give 12 * foot.
TEST(Units, ParseAndIsValidLength) {
    // Derived from the conversion factor rather than written as 0.3048: the two differ by about
    // 1.5e-9 of their value, far more than the tolerance below allows.
    const double foot = 1 / 3.2808399;
    // valid: IsValidLength, which judges only the unit part, so that a
    // failed parse is reported as a bad number (true) or a bad unit (false).
    struct Case {
        int unit;
        const char* text;
        bool ok;
        double metres;
        bool valid;
    } cases[] = {
        {Units::kFeet, "12", true, 12 * foot, true},
        {Units::kMetres, "12ft", true, 12 * foot, true},
        {Units::kKilometres, "12 ft", true, 12 * foot, true},
        {Units::kMetres, "  7.5mm ", true, 0.0075, true},
        {Units::kMetres, "1e3 cm", true, 10, true},
        {Units::kMillimetres, "-2.5", true, -0.0025, true},
        {Units::kUnknown, "3", true, 3, true},
        {Units::kMetres, "12 feet", false, 0, false},  // "fe" and a third field
        {Units::kMetres, "12 zz", false, 0, false},
        {Units::kMetres, "1 x ft", false, 0, true},   // its third field is a unit
        {Units::kMetres, "1.2.3 m", false, 0, true},  // the number is at fault
        {Units::kMetres, "12 M", false, 0, false},    // case-sensitive
        {Units::kMetres, "12 xx", false, 0, false},
        {Units::kMetres, "12 m extra", false, 0, false},
        {Units::kMetres, "abc", false, 0, false},
        {Units::kMetres, "", false, 0, false},
        {Units::kMetres, "   ", false, 0, false},
        {Units::kMetres, "nan", false, 0, true},
        {Units::kMetres, "inf m", false, 0, true},
        {Units::kMetres, nullptr, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Units u = unitOf(c.unit);
        // No case yields -99, so finding it afterwards proves that a failed Parse left its output
        // alone.
        double metres = -99;
        // Gives the null case a printable name in the failure messages.
        const char* label = c.text ? c.text : "(null)";
        EXPECT_EQ(u.Parse(c.text, metres), c.ok) << label;
        EXPECT_EQ(u.IsValidLength(c.text), c.valid) << label;
        if (c.ok) {
            // The tolerance is relative, about 3.7e-12 for 12 ft (3.6576 m), with a small absolute
            // part so that it does not vanish for tiny lengths.
            EXPECT_NEAR(metres, c.metres, 1e-12 * std::fabs(c.metres) + 1e-15) << label;
        } else {
            EXPECT_EQ(metres, -99) << label;
        }
        // A unit found in the text applies to that text only; the object must keep its own.
        EXPECT_EQ(u.GetIndex(), c.unit) << label;
    }
}

TEST(Units, LargeLengthsSurviveFormatAndParse) {
    for (int unit = Units::kKilometres; unit <= Units::kInches; ++unit) {
        Units u = unitOf(unit);
        // The magnitudes are 100000 or more in the unit itself, where Format goes over to seven
        // significant digits.
        for (double value : {123456.789, 9876543.21, -100000.4}) {
            const double metres = u.ToMetres(value);
            double back = 0;
            ASSERT_TRUE(u.Parse(u.Format(metres).gs(), back)) << u.Format(metres).gs();
            // Seven digits are off by at most half a step in the last one: 0.05 in 100000 is 5e-7,
            // the worst case.
            EXPECT_NEAR(back, metres, 5e-7 * std::fabs(metres)) << u.Format(metres).gs();
        }
    }
}

// The rows stand in the order of the unit numbers, so the index i is also the number given to
// SetUnit and expected from FindUnit.
TEST(Units, UnitsNamesAndConversions) {
    const char* names[][2] = {{"km", "kilometers"},  {"m", "meters"}, {"cm", "centimeters"},
                              {"mm", "millimeters"}, {"mi", "miles"}, {"yd", "yards"},
                              {"ft", "feet"},        {"in", "inches"}};
    // Units per metre: FromMetres multiplies by them, so 2 m in feet is 6.5616798.
    const double factors[] = {0.001, 1, 100, 1000, 0.0006213712, 1.0936133, 3.2808399, 39.370079};
    for (int i = 0; i < 8; ++i) {
        Units u;
        u.SetUnit(i);
        VString abbreviation, fullName;
        u.GetNames(abbreviation, fullName);
        EXPECT_EQ(abbreviation, names[i][0]);
        EXPECT_EQ(fullName, names[i][1]);
        int found = -1;
        EXPECT_TRUE(Units::FindUnit(names[i][0], found));
        EXPECT_EQ(found, i);
        EXPECT_DOUBLE_EQ(u.FromMetres(2), 2 * factors[i]);
        EXPECT_DOUBLE_EQ(u.ToMetres(u.FromMetres(7.25)), 7.25);
    }
    Units u;
    EXPECT_EQ(u.GetIndex(), Units::kMetres);
    u.SetUnit(8);  // ignored
    EXPECT_EQ(u.GetIndex(), Units::kMetres);
    // SetIndex keeps a number that has no table row. Conversion then leaves the value as it is,
    // and GetNames falls back to "xx" and "unknown".
    u.SetIndex(8);
    EXPECT_EQ(u.GetIndex(), 8);
    EXPECT_DOUBLE_EQ(u.FromMetres(3), 3);
    VString a, f;
    u.GetNames(a, f);
    EXPECT_EQ(a, "xx");
    EXPECT_EQ(f, "unknown");
    // The static lookup has no such fallback: it returns false and empties both strings, even
    // though they held names before the call.
    EXPECT_FALSE(Units::GetNamesOf(8, a, f));
    EXPECT_TRUE(a.empty() && f.empty());
    EXPECT_TRUE(Units::GetNamesOf(6, a, f));
    EXPECT_EQ(f, "feet");
    int found = -1;
    EXPECT_FALSE(Units::FindUnit("M", found));
    // "xx" is only shown for an unknown unit; it is not a name that can be looked up.
    EXPECT_FALSE(Units::FindUnit("xx", found));
    EXPECT_FALSE(Units::FindUnit("", found));
    // The same variable went through all three failed lookups, so -1 shows that none of them wrote
    // to it.
    EXPECT_EQ(found, -1);
}

// Stand-ins with the accessors of the numeric points, named as theirs.
// NOLINTBEGIN(readability-identifier-naming)
struct Point3 {
    double c[3];
    double& x() { return c[0]; }
    double& y() { return c[1]; }
    double& z() { return c[2]; }
};
struct Random {
    double value, var;
    int fixed;
    double& Value() { return value; }
    double& variance() { return var; }
    // Rewrites fixed as well as the variance, so the test can tell a call of this setter from a
    // variance written directly.
    void setStdDev(double s) {
        var = s * s;
        fixed = s < 0 ? 1 : 0;
    }
};
struct RandomPoint3 {
    Random c[3];
    Random& x() { return c[0]; }
    Random& y() { return c[1]; }
    Random& z() { return c[2]; }
};
// NOLINTEND(readability-identifier-naming)

TEST(Units, PointsFromMetres) {
    Units cm = unitOf(Units::kCentimetres);
    Point3 p{{1, -2, 0.5}};
    cm.PointFromMetres(p);
    EXPECT_DOUBLE_EQ(p.c[0], 100);
    EXPECT_DOUBLE_EQ(p.c[1], -200);
    EXPECT_DOUBLE_EQ(p.c[2], 50);

    // The first and last coordinates start with fixed at 1, which the deviation setter has to
    // bring to 0.
    RandomPoint3 r{{{1, 0.04, 1}, {2, 0, 0}, {-3, 0.01, 1}}};
    cm.RandomPointFromMetres(r);
    EXPECT_DOUBLE_EQ(r.c[0].value, 100);
    EXPECT_DOUBLE_EQ(r.c[0].var, 400);  // deviation 0.2 m -> 20 cm
    EXPECT_EQ(r.c[0].fixed, 0);         // cleared by the deviation setter
    EXPECT_DOUBLE_EQ(r.c[2].value, -300);
    EXPECT_DOUBLE_EQ(r.c[2].var, 100);
}

TEST(Units, ArchiveRecord) {
    Units feet = unitOf(Units::kFeet);
    VArchiver archive;
    ASSERT_TRUE(archive.putObject(&feet));
    archive.rewind();
    // getObject makes a new object, which is owned here and deleted at the end of the test.
    std::unique_ptr<VObject> read(archive.getObject());
    ASSERT_TRUE(read && read->isA(UnitsCls));
    EXPECT_EQ(static_cast<Units*>(read.get())->GetIndex(), Units::kFeet);

    Units other;
    VArchiver body;
    // The record is the version as a double, then the unit number as an int. Version 2.0 is
    // refused, so the exception comes before the number matters.
    body.putDouble(2.0);
    body.putInt(3);
    body.rewind();
    EXPECT_THROW(other.getFrom(body), VersionException);

    VArchiver unchecked;  // the number is read without a range check
    unchecked.putDouble(1.0);
    unchecked.putInt(12);
    unchecked.rewind();
    other.getFrom(unchecked);
    EXPECT_EQ(other.GetIndex(), 12);
}

}  // namespace
