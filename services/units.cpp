/*
 * Converts lengths between metres and the chosen unit, and formats, reads and stores them. unit_
 * selects both a factor and an entry in a table of names, which is built from string resources on
 * first use. Factors are units per metre, so going from metres multiplies and going to metres
 * divides. Typed text passes through scanLength, whose field count decides how Parse and
 * IsValidLength judge it.
 */
#include "services/units.h"

#include "platform/views/v_archiver.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/check_version.h"
#include "services/messages.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

VANTREL_DEFINE_CLASS(Units, VObject)

namespace {
// One entry for each of the units 0 to 7 and one for kUnknown.
constexpr int kTableSize = 9;

struct UnitNames {
    std::string abbreviation;
    std::string fullName;
};

// Built once from the string table: "km kilometers" and so on.
const UnitNames* unitTable() {
    static const UnitNames* table = [] {
        static UnitNames names[kTableSize];
        for (int i = 0; i < kTableSize; ++i) {
            // The string ids must run on without gaps in the order of the Unit enum, since the
            // unit number is the offset.
            const std::string& text = win32::loadString(ids::kFirstUnitName + i);
            if (text.empty()) {
                ShowWarning("Bad unit string setup");
                continue;
            }
            std::size_t blank = text.find(' ');
            // Only the first blank splits, so a full name may contain blanks. Without a blank the
            // whole text is the abbreviation and the full name stays empty.
            names[i].abbreviation = text.substr(0, blank);
            if (blank != std::string::npos) names[i].fullName = text.substr(blank + 1);
        }
        return names;
    }();
    return table;
}

bool isSpace(char c) {
    // isspace is undefined for negative values, which a plain char may hold for characters beyond
    // ASCII.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The fields of a typed length as the scan "%lf%2s %10s" takes them: a
// number, then at most two non-blank characters, then a word of at most ten.
struct LengthFields {
    int count = 0;
    double number = 0;
    std::string unit;
    std::string word;
};

// "12.5ft" and "12.5 ft" both give 12.5 and "ft", count 2. In "3 miles" the unit takes only "mi"
// and the word gets "les", count 3. Count 0 means that no number was found.
LengthFields scanLength(const char* text) {
    LengthFields fields;
    const char* p = text;
    while (*p && isSpace(*p)) ++p;
    if (!*p) return fields;
    char* end = nullptr;
    fields.number = std::strtod(p, &end);
    if (end == p) return fields;
    fields.count = 1;
    p = end;
    while (*p && isSpace(*p)) ++p;
    while (*p && !isSpace(*p) && fields.unit.size() < 2) fields.unit += *p++;
    if (fields.unit.empty()) return fields;
    fields.count = 2;
    while (*p && isSpace(*p)) ++p;
    while (*p && !isSpace(*p) && fields.word.size() < 10) fields.word += *p++;
    if (!fields.word.empty()) fields.count = 3;
    return fields;
}

}  // namespace

void Units::SetUnit(int unit) {
    if (unit >= kKilometres && unit <= kInches) unit_ = unit;
}

double Units::FactorOf(int unit) {
    switch (unit) {
        case kKilometres:
            return 0.001;
        case kCentimetres:
            return 100.0;
        case kMillimetres:
            return 1000.0;
        case kMiles:
            return 0.0006213712;
        case kYards:
            return 1.0936133;
        case kFeet:
            return 3.2808399;
        case kInches:
            return 39.370079;
        default:
            return 1.0;
    }
}

void Units::GetNames(VString& abbreviation, VString& fullName) const {
    // SetIndex and getFrom store numbers unchecked, so the index is brought into the table here.
    int entry = (unit_ >= kKilometres && unit_ <= kInches) ? unit_ : kUnknown;
    abbreviation = unitTable()[entry].abbreviation.c_str();
    fullName = unitTable()[entry].fullName.c_str();
}

bool Units::GetNamesOf(int unit, VString& abbreviation, VString& fullName) {
    if (unit < kKilometres || unit > kInches) {
        abbreviation.clear();
        fullName.clear();
        return false;
    }
    abbreviation = unitTable()[unit].abbreviation.c_str();
    fullName = unitTable()[unit].fullName.c_str();
    return true;
}

bool Units::FindUnit(const char* text, int& unit) {
    if (!text || !*text) return false;
    // Stops before kUnknown, so its placeholder abbreviation is not accepted as a unit. The match
    // is exact, case included.
    for (int i = kKilometres; i <= kInches; ++i)
        if (unitTable()[i].abbreviation == text) {
            unit = i;
            return true;
        }
    return false;
}

VString Units::Format(double metres) const {
    const double value = FromMetres(metres);
    // The whole part alone picks the precision: 1234.56 has 1234, takes "%.5g" and shows as
    // 1234.6, while 12.345 takes "%.3g" and shows as 12.3.
    const double n = std::fabs(std::trunc(value));
    // Seven significant digits from 100000 up, so that a large length reads
    // back as it was written.
    const char* format = n >= 100000  ? "%.7g %s"
                         : n >= 10000 ? "%.6g %s"
                         : n >= 1000  ? "%.5g %s"
                         : n >= 100   ? "%.4g %s"
                                      : "%.3g %s";
    VString abbreviation, fullName;
    GetNames(abbreviation, fullName);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value, abbreviation.gs());
    return VString(buffer);
}

// The format must take a double and then a string, in that order.
VString Units::FormatWith(const char* format, double metres) const {
    VString abbreviation, fullName;
    GetNames(abbreviation, fullName);
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, FromMetres(metres), abbreviation.gs());
    return VString(buffer);
}

VString Units::FormatFull(double metres) const {
    return FormatWith("%.15g %s", metres);
}

VString Units::FormatFixed(double metres) const {
    return FormatWith("%.4lf %s", metres);
}

bool Units::Parse(const char* text, double& metres) const {
    if (!text) return false;
    LengthFields fields = scanLength(text);
    // strtod also reads "inf" and "nan", and returns infinity for a number too large, such as
    // 1e999.
    if (!std::isfinite(fields.number)) return false;
    double value;
    if (fields.count == 1) {
        value = ToMetres(fields.number);
    } else if (fields.count == 2) {
        int unit;
        if (!FindUnit(fields.unit.c_str(), unit)) return false;
        // The typed unit counts here, not unit_: 250 in centimetres is 250 / 100 = 2.5 metres.
        value = fields.number / FactorOf(unit);
    } else {
        return false;
    }
    // Reached only on success, so a failed Parse leaves the caller's value as it was.
    metres = value;
    return true;
}

bool Units::IsValidLength(const char* text) const {
    // The dialogs ask after a failed Parse, to choose their message.
    if (!text) return true;
    LengthFields fields = scanLength(text);
    int unit;
    switch (fields.count) {
        case 1:
            // The number itself is not judged: 1e999 fails in Parse but passes here, which points
            // the caller to the number.
            return true;
        case 2:
            return FindUnit(fields.unit.c_str(), unit);
        case 3:
            return FindUnit(fields.word.c_str(), unit);
        default:
            return false;
    }
}

void Units::putTo(VArchiver& archive) {
    archive.putDouble(1.0);
    archive.putInt(unit_);
}

void Units::getFrom(VArchiver& archive) {
    // Reads in the order putTo writes, the version before the unit.
    CheckStoredVersion(archive, &UnitsCls, 1.0, 1.0);
    archive.getInt(unit_);
}
