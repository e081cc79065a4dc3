#include "features/world_object.h"

#include "platform/views/v_archiver.h"

#include "features/feature_archive.h"
#include "features/geom_point.h"
#include "features/three_d_shape.h"
#include "services/check_version.h"
#include "services/code_page.h"
#include "services/messages.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <unordered_set>
#include <vector>

VANTREL_DEFINE_CLASS(WorldObject, VObject)

namespace {
WorldObject::ShapeReader plgShapeReader = nullptr;
WorldObject::ShapeReader dxfShapeReader = nullptr;

// The longest name a control list may give a point.
constexpr std::size_t kMaxNameLength = 79;
// How much of the unusable lines the message box shows.
constexpr int kMaxBadLinesShown = 5;
constexpr std::size_t kMaxBadLineShown = 60;

std::string UpperExtension(const char* path) {
    std::string text = path ? path : "";
    std::size_t slash = text.find_last_of('/');
    std::size_t dot = text.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = text.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

enum class Scanned { kNumber, kNotFinite, kNone };

// One "%lf" item: blanks, an optional sign, a number in the C locale. A
// "nan" or "inf" (or a number out of the double's range) is read as an item
// that is not finite, so that the line can be refused rather than skipped
// over.
Scanned ScanDouble(const std::string& line, std::size_t& at, double& out) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    std::size_t start = at;
    if (at < line.size() && line[at] == '+') ++at;
    const char* first = line.data() + at;
    const char* last = line.data() + line.size();
    auto [end, ec] = std::from_chars(first, last, out);
    if (end == first || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        at = start;
        return Scanned::kNone;
    }
    at = static_cast<std::size_t>(end - line.data());
    return ec == std::errc() && std::isfinite(out) ? Scanned::kNumber : Scanned::kNotFinite;
}
}  // namespace

void WorldObject::SetShapeReaders(ShapeReader plgReader, ShapeReader dxfReader) {
    plgShapeReader = plgReader;
    dxfShapeReader = dxfReader;
}

WorldObject::WorldObject() = default;

WorldObject::WorldObject(const char* path) {
    std::string ext = UpperExtension(path);
    if (ext == "PLG") {
        if (plgShapeReader) plgShapeReader(*this, path);
    } else if (ext == "DXF") {
        if (dxfShapeReader) dxfShapeReader(*this, path);
    } else {
        LoadControlList(path);
    }
}

WorldObject::~WorldObject() {
    VArchiver::deleteHeld(shape);
    if (VArchiver::freedByDiscard(extraPoints)) extraPoints = nullptr;
    if (extraPoints) {
        extraPoints->freeAll();
        delete extraPoints;
    }
}

void WorldObject::AddExtraPoint(double x, double y, double z) {
    if (!extraPoints) extraPoints = new VOrdCollect;
    extraPoints->add(new Point3DDouble(x, y, z));
}

void WorldObject::ShapeToMetres(const Units& units) {
    if (shape) shape->ConvertToMetres(units);
}

void WorldObject::SetPrecisionWhereUnset(double precision) {
    if (shape) shape->SetPrecisionWhereUnset(precision);
}

void WorldObject::LoadControlList(const char* path) {
    delete shape;
    shape = nullptr;
    std::ifstream file(path ? path : "", std::ios::binary);
    if (!file) {
        ShowStringMessage(931, path ? path : "");
        return;
    }
    std::ostringstream text;
    text << file.rdbuf();
    ParseControlList(text.str(), path);
}

void WorldObject::ParseControlList(const std::string& text, const char* shapeName) {
    delete shape;
    shape = new ThreeDShape(shapeName);
    // The lines it cannot use are told in one box, not one box each.
    std::string badLines;
    int badCount = 0;
    std::unordered_set<std::string> names;
    std::vector<GeomPoint*> read;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        // The whole line, however long: a long line is one line, never pieces.
        std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;

        std::size_t at = 0;
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at == line.size()) continue;  // nothing to read: skipped
        std::size_t nameStart = at;
        while (at < line.size() && !IsBlank(line[at])) ++at;
        std::string name = line.substr(nameStart, at - nameStart);
        double values[4] = {0.0, 0.0, 0.0, 0.0};
        int items = 1;
        bool finite = true;
        while (items < 5) {
            Scanned scanned = ScanDouble(line, at, values[items - 1]);
            if (scanned == Scanned::kNone) break;
            finite = finite && scanned == Scanned::kNumber;
            ++items;
        }
        // A name longer than a point name may be, a name holding a NUL byte
        // (which would end it early, or leave the point unnamed), a
        // coordinate or precision that is not a finite number and a name the
        // list already gave are refused like a short line.
        if (items < 4 || !finite || name.size() > kMaxNameLength ||
            name.find('\0') != std::string::npos || !names.insert(name).second) {
            if (++badCount <= kMaxBadLinesShown) {
                if (!badLines.empty()) badLines += "\n ";
                badLines += line.substr(0, kMaxBadLineShown);
            }
            continue;
        }
        auto* point = new GeomPoint(new Point3DDouble(values[0], values[1], values[2]));
        // Names are UTF-8; a list that is not is read as Windows-1252.
        point->SetName(VString(code_page::Utf8OrWindows1252(name).c_str()));
        if (items == 5) point->SetPrecision(values[3]);
        read.push_back(point);
    }
    shape->AddPoints(read);
    if (badCount > kMaxBadLinesShown)
        badLines += "\n (" + std::to_string(badCount - kMaxBadLinesShown) + " more)";
    if (badCount > 0) ShowStringMessage(930, badLines.c_str());
}

void WorldObject::putTo(VArchiver& archive) {
    archive << 1.1;
    archive.putObject(&position);
    archive.putObject(shape);
    archive.putObject(&angles);
    archive << layoutFlag;
}

void WorldObject::getFrom(VArchiver& archive) {
    double version = CheckStoredVersion(archive, &WorldObjectCls, 1.0, 1.1);
    if (!ReadInto(archive, position)) return;
    auto* read = ReadReference<ThreeDShape>(archive, ThreeDShapeCls);
    if (read && !archive.claimCreated(read)) return;
    delete shape;
    shape = read;
    if (!ReadInto(archive, angles)) return;
    if (version >= 1.1) archive >> layoutFlag;
}
