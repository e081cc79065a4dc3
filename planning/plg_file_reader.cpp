/*
 * Loads lazily: construction only notes the path and holds the rendering kernel, and the first
 * request for a vertex, polygon or shape runs Read. Read has the kernel parse the polygon object,
 * swaps the axes of its vertices, then takes the text trailer from the same stream. GetShape
 * copies the polygons into faces and keeps the result, so later calls return the same pointer.
 * Live readers share the kernel through a counter, and a non-null object marks the reading as
 * done.
 */
#include "planning/plg_file_reader.h"

#include "platform/mfc/c_file_exception.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_point_array.h"

#include "features/polygon_data.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "numerics/point_3d_double.h"
#include "planning/render_kernel.h"
#include "planning/render_list.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/preferences.h"

#include <climits>
#include <cstdlib>
#include <limits>
#include <cstdint>
#include <fstream>
#include <vector>

VANTREL_DEFINE_CLASS(PlgFileReader, VObject)

namespace {
int liveReaders = 0;

// The integers of a line, as "%d %d ..." reads them; false when fewer.
bool ScanIntegers(const std::string& line, long* out, int n) {
    // strtol skips leading blanks and leaves end where it began when it finds no digits, which is
    // how a short line shows. "1 2" scanned for three integers fills two slots, then returns
    // false; text after the nth integer is ignored.
    const char* at = line.c_str();
    for (int k = 0; k < n; ++k) {
        char* end = nullptr;
        out[k] = std::strtol(at, &end, 10);
        if (end == at) return false;
        at = end;
    }
    return true;
}

// "%s %d": a word and a count.
bool ScanHeader(const std::string& line, long& count) {
    // For "points 5" the word ends at index 6 and " 5" is scanned, giving 5. A lone word leaves
    // nothing to scan and fails.
    std::size_t at = line.find_first_not_of(" \t\r");
    if (at == std::string::npos) return false;
    at = line.find_first_of(" \t\r", at);
    if (at == std::string::npos) return false;
    return ScanIntegers(line.substr(at), &count, 1);
}

std::string FileNameOf(const std::string& path) {
    std::size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
}  // namespace

PlgFileReader::PlgFileReader() : PlgFileReader(nullptr) {}

PlgFileReader::PlgFileReader(const char* path) : path(path) {
    if (liveReaders++ == 0) RenderList::AcquireKernel();
}

PlgFileReader::~PlgFileReader() {
    if (extraPoints) {
        extraPoints->freeAll();
        delete extraPoints;
    }
    // The object goes before the release below, as this may be the last reader holding the kernel.
    // The shape is left alone because GetShape's caller owns it.
    renderKernelDeleteObject(object);
    if (--liveReaders == 0) RenderList::ReleaseKernel();
}

void PlgFileReader::ReadInto(WorldObject& world, const char* path) {
    PlgFileReader reader(path);
    ThreeDShape* read = nullptr;
    try {
        read = reader.GetShape();
    } catch (const CFileException&) {
        read = nullptr;
    }
    delete world.GetShape();
    world.SetShape(read);
    world.SetTruncated(0);
    if (!read) return;
    // Counts the points held, not the number announced: "points 5" followed by three good lines
    // adds 3.
    int n = reader.extraPoints ? reader.extraPoints->count() : 0;
    for (int i = 0; i < n; ++i) {
        double x = 0.0, y = 0.0, z = 0.0;
        reader.GetExtraPoint(i, x, y, z);
        world.AddExtraPoint(x, y, z);
    }
}

void PlgFileReader::Read() {
    std::string name = path ? path : "";
    // A relative name is taken from the last folder of a file dialog; the
    // working directory stays as it is.
    std::string folder = Preferences::Global().GetString("path", "", "General").str();
    std::string full = name;
    if (!name.empty() && name[0] != '/' && !folder.empty()) full = folder + "/" + name;
    std::ifstream in(full, std::ios::binary);
    if (!in && full != name) in.open(name, std::ios::binary);
    if (!in) throw CFileException(CFileException::genericException, -1, name);
    renderKernelDeleteObject(object);
    object = renderKernelLoadObject(in);
    if (!object) {
        ShowStringMessage(404, FileNameOf(name).c_str(), "PLG");
        throw CFileException(CFileException::genericException, -1, name);
    }
    // PLG has y up, the shape z up.
    for (int i = 0; i < GetNumberOfPoints(); ++i) {
        Point3DDouble p = GetVertex(i);
        SetVertex(i, Point3DDouble(p.x(), p.z(), p.y()));
    }
    renderKernelFinishObject(object);
    // The object ends inside its last polygon's line; the trailer starts on
    // the next.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    ReadTrailer(in);
}

void PlgFileReader::ReadIfNeeded() {
    // After a failed load the object is null, so the next request tries again. Without a path this
    // does nothing.
    if (!object && path) Read();
}

RenderKernelObject* PlgFileReader::GetObject() {
    ReadIfNeeded();
    VANTREL_ASSERT(object);
    return object;
}

int PlgFileReader::GetNumberOfPoints() {
    if (!path) return 0;
    ReadIfNeeded();
    int vertices = 0, polygons = 0;
    renderKernelGetObjectSize(object, &vertices, &polygons);
    return vertices;
}

int PlgFileReader::GetNumberOfPolygons() {
    if (!path) return 0;
    ReadIfNeeded();
    int vertices = 0, polygons = 0;
    renderKernelGetObjectSize(object, &vertices, &polygons);
    return polygons;
}

Point3DDouble PlgFileReader::GetVertex(int i) {
    std::int32_t x = 0, y = 0, z = 0;
    renderKernelGetVertex(GetObject(), i, &x, &y, &z);
    return {static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
}

void PlgFileReader::SetVertex(int i, const Point3DDouble& point) {
    VANTREL_ASSERT(object && i < GetNumberOfPoints());
    // The casts drop fractions toward zero, so 2.9 is stored as 2.
    renderKernelSetVertex(object, i, static_cast<std::int32_t>(point.x()),
                          static_cast<std::int32_t>(point.y()),
                          static_cast<std::int32_t>(point.z()));
}

PolygonData* PlgFileReader::GetPolygon(int i) {
    std::uint32_t colour = 0;
    int count = 0;
    // This call passes no buffer and only learns the count; the second fills a buffer of that
    // size.
    renderKernelGetPolygon(GetObject(), i, &colour, &count, nullptr, 0);
    // Every vertex, however many: a face is never cut short.
    std::vector<int> indices(static_cast<std::size_t>(count));
    renderKernelGetPolygon(object, i, &colour, &count, indices.data(), count);
    auto* face = new PolygonData;
    face->SetColour(static_cast<int>(colour));
    for (int index : indices) face->AddVertex(new Point3DDouble(GetVertex(index)));
    return face;
}

ThreeDShape* PlgFileReader::GetShape() {
    if (!shape) {
        ReadIfNeeded();
        // Reached only without a path; a failed read throws instead.
        if (!object) return nullptr;
        shape = new ThreeDShape(path ? path : "");
        std::vector<PolygonData*> faces;
        for (int i = 0; i < GetNumberOfPolygons(); ++i) faces.push_back(GetPolygon(i));
        shape->AddFaces(faces);
        shape->NameVertices();
    }
    return shape;
}

int PlgFileReader::GetNumberOfExtraPoints() {
    ReadIfNeeded();
    return extraCount;
}

void PlgFileReader::GetExtraPoint(int i, double& x, double& y, double& z) {
    x = y = z = 0.0;
    // Does not start a read itself; before one, or outside the points held, the outputs stay zero.
    if (!extraPoints || i < 0 || i >= extraPoints->count()) return;
    auto* p = static_cast<Point3DDouble*>(extraPoints->idAt(i));
    x = p->x();
    y = p->y();
    z = p->z();
}

void PlgFileReader::ReadTrailer(std::istream& in) {
    SkipSection(in);
    ReadExtraPoints(in);
}

void PlgFileReader::SkipSection(std::istream& in) {
    ReadPairs(in, nullptr);
}

void PlgFileReader::ReadPairs(std::istream& in, VPointArray* pairs) {
    std::string line;
    long count = 0;
    if (!std::getline(in, line) || !ScanHeader(line, count)) return;
    // The count is tested before getline, so no line beyond the section is taken: after "pairs 0"
    // the next line is still there for ReadExtraPoints. A negative count reads nothing.
    for (long k = 0; k < count && std::getline(in, line); ++k) {
        long pair[2];
        // long may be wider than int, so the range is checked before the casts.
        if (!ScanIntegers(line, pair, 2) || pair[0] < INT_MIN || pair[0] > INT_MAX ||
            pair[1] < INT_MIN || pair[1] > INT_MAX)
            return;
        if (pairs != nullptr) pairs->add(static_cast<int>(pair[0]), static_cast<int>(pair[1]));
    }
}

void PlgFileReader::ReadExtraPoints(std::istream& in) {
    extraCount = 0;
    std::string line;
    long count = 0;
    if (!std::getline(in, line) || !ScanHeader(line, count) || count < 0 ||
        count > std::numeric_limits<int>::max())
        return;
    // Set before the lines are read, so it keeps the announced number even when fewer points
    // follow.
    extraCount = static_cast<int>(count);
    for (long k = 0; k < count && std::getline(in, line); ++k) {
        long xyz[3];
        if (!ScanIntegers(line, xyz, 3)) return;
        if (!extraPoints) extraPoints = new VOrdCollect;
        // Stored in file order, without the y and z swap applied to the vertices.
        extraPoints->add(new Point3DDouble(static_cast<double>(xyz[0]), static_cast<double>(xyz[1]),
                                           static_cast<double>(xyz[2])));
    }
}
