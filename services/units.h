#pragma once

// The project's length unit. The model keeps lengths in metres; a Units
// converts them for showing and typing, formats them with the unit's
// abbreviation and reads typed lengths with or without one.

#include "platform/views/v_object.h"
#include "platform/views/v_string.h"

#include <cmath>

class Units : public VObject {
    VANTREL_CLASS(Units)
  public:
    enum Unit {
        kKilometres = 0,
        kMetres = 1,
        kCentimetres = 2,
        kMillimetres = 3,
        kMiles = 4,
        kYards = 5,
        kFeet = 6,
        kInches = 7,
        kUnknown = 8,
    };

    Units() = default;
    Units(const Units& other) : VObject(other), unit_(other.unit_) {}
    Units& operator=(const Units& other) {
        unit_ = other.unit_;
        return *this;
    }

    // Sets the unit when the number is 0 to 7; other numbers are ignored.
    void SetUnit(int unit);
    // Stores any number unchecked.
    void SetIndex(int unit) { unit_ = unit; }
    int GetIndex() const { return unit_; }

    // Value in this unit per metre; 1 for metres, unknown and any other number.
    double Factor() const { return FactorOf(unit_); }
    static double FactorOf(int unit);
    double FromMetres(double metres) const { return metres * Factor(); }
    double ToMetres(double value) const { return value / Factor(); }

    // Converts the x, y and z of a point in place (Point3DDouble).
    template <class Point>
    void PointFromMetres(Point& point) const;
    // Converts the value and the standard deviation of each coordinate of a
    // point of random variables in place (Point3DRandom); the variance is
    // set back through the deviation, which clears the fixed flag.
    template <class Point>
    void RandomPointFromMetres(Point& point) const;

    // The names of this unit; a number outside 0 to 7 gives "xx", "unknown".
    void GetNames(VString& abbreviation, VString& fullName) const;
    // The names of unit 0 to 7; false (and both names emptied) otherwise.
    static bool GetNamesOf(int unit, VString& abbreviation, VString& fullName);
    // The unit 0 to 7 whose abbreviation is exactly the text.
    static bool FindUnit(const char* text, int& unit);

    // The length in this unit, a blank and the abbreviation, with the number
    // of significant digits growing with the size of the value.
    VString Format(double metres) const;
    // With every significant digit a double keeps (fifteen), trailing zeros
    // dropped: a coordinate read from a list shows as it was written.
    VString FormatFull(double metres) const;
    // With four decimals: "%.4lf %s".
    VString FormatFixed(double metres) const;
    void FormatFixed(double metres, VString& text) const { text = FormatFixed(metres); }

    // Reads a number, alone (in this unit) or followed by a unit
    // abbreviation, with or without a blank between them, and gives it in
    // metres. False for anything else, and for values that are not finite.
    bool Parse(const char* text, double& metres) const;
    // Judges the unit part only: true for a null text, a number alone, or a
    // number whose last field (the two characters after it, or the word
    // after those) is a known abbreviation; false otherwise, also for a text
    // that does not begin with a number. After a failed Parse it tells a bad
    // number (true) from a bad unit (false).
    bool IsValidLength(const char* text) const;

    // Version 1.0, then the unit number.
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
    void getFrom(VArchiver& archive, VObject*, bool) override { getFrom(archive); }

  private:
    // The length in this unit through a format of a number and a text.
    VString FormatWith(const char* format, double metres) const;

    int unit_ = kMetres;
};

VANTREL_CLASS_RECORD(Units);

template <class Point>
void Units::PointFromMetres(Point& point) const {
    point.x() = FromMetres(point.x());
    point.y() = FromMetres(point.y());
    point.z() = FromMetres(point.z());
}

template <class Point>
void Units::RandomPointFromMetres(Point& point) const {
    auto convert = [this](auto& coordinate) {
        coordinate.Value() = FromMetres(coordinate.Value());
        coordinate.setStdDev(std::fabs(FromMetres(std::sqrt(coordinate.variance()))));
    };
    convert(point.x());
    convert(point.y());
    convert(point.z());
}
