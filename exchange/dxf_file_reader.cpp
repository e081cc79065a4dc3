/*
 * Turns DXF text into a ThreeDShape in layers: two lines make a group, the groups up to the next
 * code 0 make an entity, and entities become points, lines, faces or labels. The HEADER section,
 * when it comes before ENTITIES, settles how text is decoded. Labels are collected during the pass
 * and applied at the end, when the points exist. A malformed geometric or TEXT entity, or a
 * missing ENDSEC, discards the whole shape and leaves null.
 */
#include "exchange/dxf_file_reader.h"

#include "features/geom_line.h"
#include "features/geom_point.h"
#include "features/polygon_data.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "services/code_page.h"
#include "services/debug_output.h"
#include "services/preferences.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

VANTREL_DEFINE_CLASS(DXFFileReader, VObject)

namespace {
// Compares with fixed characters, so the result depends on no locale and bytes from 0x80 up, as
// found in names, do not count as blank.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Also strips the carriage return that binary reading leaves at the end of a line: "  ENTITIES\r"
// gives "ENTITIES". A blank line gives an empty string.
std::string FirstWord(const std::string& line) {
    std::size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    std::size_t end = start;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    return line.substr(start, end - start);
}

// A finite real in the C locale, the whole word.
bool ParseReal(const std::string& word, double& out) {
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // std::from_chars takes no leading plus sign, so "+1.5" would fail without this step.
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, out);
    // "1,5" fails because parsing stops at the comma, and "1e999" because it is out of range.
    // from_chars does accept "nan" and "inf", which is why isfinite is needed.
    return ec == std::errc() && end == last && first != last && std::isfinite(out);
}
}  // namespace

// Without a path Read produces no shape; ReadText still works and names its shape with an empty
// string.
DXFFileReader::DXFFileReader() = default;

DXFFileReader::DXFFileReader(const char* path) : path(path) {
    int brightness = Preferences::Global().GetInt("PolyBrightness", 185, "Colors");
    // Only the low byte of the preference is used, so it cannot spill into the upper bits: 185
    // gives 0x24B9.
    faceColour = 0x2400 | (brightness & 0xff);
}

// The shape is not deleted here, because it belongs to whoever took it from GetShape. ReadInto
// relies on this when its local reader goes away.
DXFFileReader::~DXFFileReader() = default;

void DXFFileReader::ReadInto(WorldObject& world, const char* path) {
    DXFFileReader reader(path);
    int truncated = 0;
    ThreeDShape* read = reader.GetShape(truncated);
    // The old shape goes even when the read failed, and the world object then holds null.
    delete world.GetShape();
    world.SetShape(read);
    // The reader can report truncation without a shape, when the limit was passed but ENDSEC never
    // came; the flag is cleared in that case.
    world.SetTruncated(read ? truncated : 0);
}

// Reads only while there is no shape, so a failed read is tried again on the next call.
ThreeDShape* DXFFileReader::GetShape(int& truncated) {
    truncated = 0;
    if (!shape) Read(truncated);
    return shape;
}

void DXFFileReader::Read(int& truncated) {
    truncated = 0;
    delete shape;
    shape = nullptr;
    if (!path) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    ReadStream(in, truncated);
}

void DXFFileReader::ReadText(const std::string& text, int& truncated) {
    truncated = 0;
    delete shape;
    shape = nullptr;
    std::istringstream in(text);
    ReadStream(in, truncated);
}

void DXFFileReader::ReadStream(std::istream& in, int& truncated) {
    // Everything left from an earlier read is reset, so that no held-over group leaks in and
    // points are numbered from _dxf0 again.
    hasHeldOver = false;
    pointCounter = 0;
    utf8Text = false;
    codePage.reset();
    textLabels.clear();
    if (!FindEntitiesSection(in)) return;
    // ReadTextLabel uses codePage without a null check, so one must exist before the entities are
    // read.
    if (!codePage) codePage = std::make_unique<code_page::DxfCodePage>("ANSI_1252");
    shape = new ThreeDShape(path ? path : "");
    if (!ReadEntities(in, truncated)) {
        delete shape;
        shape = nullptr;
        textLabels.clear();
        return;
    }
    // Labels come last: a TEXT may stand before its point in the file, and its name has to replace
    // a generated one.
    shape->NameVertices();
    ApplyTextLabels();
}

// False means the end of the input or a code line that is blank, negative or not wholly a number,
// such as "10x". Callers treat these alike, as the end of the data. An empty value is allowed.
bool DXFFileReader::ReadGroup(std::istream& in, Group& group) {
    // Whole lines, however long, so that codes and values stay paired.
    std::string line;
    if (!std::getline(in, line)) return false;
    std::string word = FirstWord(line);
    if (word.empty()) return false;
    int code = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), code);
    if (ec != std::errc() || end != word.data() + word.size() || code < 0) return false;
    if (!std::getline(in, line)) return false;
    group.code = code;
    group.value = FirstWord(line);
    return true;
}

bool DXFFileReader::ReadEntity(std::istream& in, Entity& entity) {
    entity.clear();
    if (hasHeldOver) {
        entity.push_back(std::move(heldOver));
        hasHeldOver = false;
    }
    Group group;
    while (ReadGroup(in, group)) {
        // The group that opens the next entity is already read by now, so it is held over for the
        // next call. The first group is taken whatever its code, which is why callers check
        // entity[0].code.
        if (group.code == 0 && !entity.empty()) {
            heldOver = std::move(group);
            hasHeldOver = true;
            return true;
        }
        entity.push_back(std::move(group));
    }
    // Groups gathered at the end of the input are dropped, so an entity counts only when another
    // code 0 follows. The final EOF group serves to close ENDSEC.
    entity.clear();
    return false;
}

bool DXFFileReader::FindEntitiesSection(std::istream& in) {
    Entity entity;
    while (ReadEntity(in, entity)) {
        if (entity.size() < 2 || entity[0].code != 0 || entity[0].value != "SECTION" ||
            entity[1].code != 2)
            continue;
        // The first entity's opening group is now held over, so ReadEntities must carry on with
        // the same stream and state.
        if (entity[1].value == "ENTITIES") return true;
        if (entity[1].value != "HEADER") continue;
        // The version says UTF-8 from AC1021 (R2007) on; before, text is in
        // the code page, Windows-1252 when the header names none or one
        // this reader does not know.
        for (std::size_t i = 2; i + 1 < entity.size(); ++i) {
            if (entity[i].code != 9) continue;
            const std::string& value = entity[i + 1].value;
            // Four digits compare correctly as text: AC1015 gives false, AC1021 and AC1032 give
            // true.
            if (entity[i].value == "$ACADVER")
                utf8Text = value.size() == 6 && value.compare(0, 2, "AC") == 0 &&
                           value.compare(2, 4, "1021") >= 0;
            if (entity[i].value == "$DWGCODEPAGE") {
                codePage = std::make_unique<code_page::DxfCodePage>(value);
                if (!codePage->Known())
                    DebugPrint("DXF code page %.60s unknown: its text is read as ANSI_1252",
                               value.c_str());
            }
        }
    }
    return false;
}

bool DXFFileReader::ReadEntities(std::istream& in, int& truncated) {
    int count = 0;
    Entity entity;
    while (ReadEntity(in, entity)) {
        const std::string& kind = entity[0].value;
        // Only geometry counts, so a section that is empty or holds nothing but TEXT is a failure.
        if (entity[0].code == 0 && kind == "ENDSEC") return count > 0;
        // Past the limit, entities are still read to reach ENDSEC, but labels among them are
        // ignored too.
        if (truncated) continue;
        bool geometric = kind == "POINT" || kind == "LINE" || kind == "3DFACE";
        // Exactly 2500 entities are not truncation; the 2501st sets the flag.
        if (geometric && count >= kMaxEntities) {
            truncated = 1;
            continue;
        }
        bool ok = true;
        if (kind == "POINT")
            ok = ReadPoint(entity);
        else if (kind == "LINE")
            ok = ReadLine(entity);
        else if (kind == "3DFACE")
            ok = Read3DFace(entity);
        else if (kind == "TEXT")
            ok = ReadTextLabel(entity);
        if (!ok) return false;
        if (geometric) ++count;
    }
    return false;  // no ENDSEC
}

// The group code is 10, 20 or 30 plus k, so k = 1 reads 11, 21 and 31. If a code occurs twice, the
// last value wins. A missing x or y fails, as does a z that is present but malformed.
bool DXFFileReader::ReadXYZ(const Entity& entity, int k, Point3DDouble& out) {
    const std::string* values[3] = {nullptr, nullptr, nullptr};
    for (const Group& group : entity)
        for (int axis = 0; axis < 3; ++axis)
            if (group.code == 10 * (axis + 1) + k) values[axis] = &group.value;
    double xyz[3] = {0.0, 0.0, 0.0};  // a missing z is the DXF default 0
    for (int axis = 0; axis < 3; ++axis) {
        if (!values[axis]) {
            if (axis < 2) return false;
            continue;
        }
        if (!ParseReal(*values[axis], xyz[axis])) return false;
    }
    out = Point3DDouble(xyz[0], xyz[1], xyz[2]);
    return true;
}

bool DXFFileReader::ReadPoint(const Entity& entity) {
    Point3DDouble at(0.0, 0.0, 0.0);
    if (!ReadXYZ(entity, 0, at)) return false;
    auto* point = new GeomPoint(new Point3DDouble(at));
    point->GetName().prints("_dxf%d", pointCounter++);
    shape->AddPoint(point);
    return true;
}

bool DXFFileReader::ReadLine(const Entity& entity) {
    Point3DDouble a(0.0, 0.0, 0.0);
    Point3DDouble b(0.0, 0.0, 0.0);
    // Both ends are read before anything is allocated, so a failure leaves nothing to free.
    if (!ReadXYZ(entity, 0, a) || !ReadXYZ(entity, 1, b)) return false;
    auto* line = new GeomLine;
    line->AddVertex(new Point3DDouble(a));
    line->AddVertex(new Point3DDouble(b));
    shape->AddLine(line);
    return true;
}

bool DXFFileReader::Read3DFace(const Entity& entity) {
    Point3DDouble corners[3];
    for (int k = 0; k < 3; ++k)
        if (!ReadXYZ(entity, k, corners[k])) return false;
    auto* face = new PolygonData;
    face->SetColour(faceColour);
    for (const Point3DDouble& corner : corners) face->AddVertex(new Point3DDouble(corner));
    shape->AddFace(face);
    return true;
}

bool DXFFileReader::ReadTextLabel(const Entity& entity) {
    Label label;
    if (!ReadXYZ(entity, 0, label.position)) return false;
    for (const Group& group : entity) {
        if (group.code == 1) {
            // Text that is not UTF-8 in a file that says it is was
            // written in the code page.
            const bool utf8 = utf8Text && code_page::IsUtf8(group.value);
            // Bytes are brought to UTF-8 first and escapes decoded afterwards, so the decoded
            // characters do not pass through the code page.
            label.text =
                code_page::DecodeUnicodeEscapes(utf8 ? group.value : codePage->ToUtf8(group.value));
            textLabels.push_back(std::move(label));
            return true;
        }
    }
    // A TEXT without a code 1 group fails the whole read, not just this label.
    return false;
}

void DXFFileReader::ApplyTextLabels() {
    if (shape && !textLabels.empty()) {
        // Nothing here converts units, so the threshold applies to coordinates as the file gives
        // them.
        double threshold = Preferences::Global().GetReal("DXFTextThreshold", 0.02, "General");
        for (const Label& label : textLabels) {
            GeomPoint* nearest = shape->FindNearestPoint(label.position, threshold);
            // A label with no point within the threshold is dropped. When two labels find the same
            // point, the later one names it.
            if (nearest) nearest->SetName(VString(label.text.c_str()));
        }
    }
    textLabels.clear();
}
