#include "planning/render_kernel.h"

#include "services/assertion.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

struct RenderKernelObject {
    struct Vertex {
        long x, y, z;
    };
    struct Polygon {
        unsigned colour;
        std::vector<int> indices;
    };
    std::vector<Vertex> vertices;
    std::vector<Polygon> polygons;
};

namespace {
bool running = false;

// The most vertices and polygons one PLG object may announce; a count past it
// is damage, not a shape.
constexpr long kMaxCount = 1000000;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Splits a line into words; a "#" starts a comment.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at == line.size() || line[at] == '#') break;
        std::size_t start = at;
        while (at < line.size() && !IsBlank(line[at])) ++at;
        words.push_back(line.substr(start, at - start));
    }
    return words;
}

bool NextWords(std::istream& in, std::vector<std::string>& words) {
    std::string line;
    while (std::getline(in, line)) {
        words = Words(line);
        if (!words.empty()) return true;
    }
    return false;
}

// A 32-bit integer (decimal, or hexadecimal after "0x" for colour words).
bool ParseInteger(const std::string& word, long& out) {
    const char* first = word.data();
    const char* last = first + word.size();
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        first += 2;
        base = 16;
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(first, last, value, base);
    if (ec != std::errc() || end != last || first == last) return false;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::uint32_t>::max())
        return false;
    out = static_cast<long>(value);
    return true;
}
}  // namespace

bool renderKernelInit(int, int) {
    running = true;
    return true;
}

void renderKernelShutdown() {
    running = false;
}

bool renderKernelIsRunning() {
    return running;
}

RenderKernelObject* renderKernelLoadObject(std::istream& in) {
    std::vector<std::string> words;
    long vertexCount = 0;
    long polygonCount = 0;
    if (!NextWords(in, words) || words.size() < 3 || !ParseInteger(words[1], vertexCount) ||
        !ParseInteger(words[2], polygonCount) || vertexCount < 0 || polygonCount < 0 ||
        vertexCount > kMaxCount || polygonCount > kMaxCount)
        return nullptr;
    auto* object = new RenderKernelObject;
    for (long i = 0; i < vertexCount; ++i) {
        long xyz[3];
        if (!NextWords(in, words) || words.size() < 3 || !ParseInteger(words[0], xyz[0]) ||
            !ParseInteger(words[1], xyz[1]) || !ParseInteger(words[2], xyz[2])) {
            delete object;
            return nullptr;
        }
        object->vertices.push_back({xyz[0], xyz[1], xyz[2]});
    }
    for (long i = 0; i < polygonCount; ++i) {
        long colour = 0;
        long count = 0;
        if (!NextWords(in, words) || words.size() < 2 || !ParseInteger(words[0], colour) ||
            !ParseInteger(words[1], count) || count < 1 ||
            static_cast<std::size_t>(count) > words.size() - 2) {
            delete object;
            return nullptr;
        }
        RenderKernelObject::Polygon polygon{static_cast<unsigned>(colour), {}};
        for (long k = 0; k < count; ++k) {
            long index = 0;
            if (!ParseInteger(words[2 + k], index) || index < 0 || index >= vertexCount) {
                delete object;
                return nullptr;
            }
            polygon.indices.push_back(static_cast<int>(index));
        }
        object->polygons.push_back(std::move(polygon));
    }
    return object;
}

void renderKernelDeleteObject(RenderKernelObject* object) {
    delete object;
}

void renderKernelGetObjectSize(const RenderKernelObject* object, int& vertices, int& polygons) {
    vertices = object ? static_cast<int>(object->vertices.size()) : 0;
    polygons = object ? static_cast<int>(object->polygons.size()) : 0;
}

void renderKernelGetVertex(const RenderKernelObject* object, int i, long& x, long& y, long& z) {
    VANTREL_ASSERT(object && i >= 0 && i < static_cast<int>(object->vertices.size()));
    const auto& v = object->vertices[static_cast<std::size_t>(i)];
    x = v.x;
    y = v.y;
    z = v.z;
}

void renderKernelGetPolygon(const RenderKernelObject* object, int i, unsigned& colour, int& count,
                            int* indices, int capacity) {
    VANTREL_ASSERT(object && i >= 0 && i < static_cast<int>(object->polygons.size()));
    const auto& polygon = object->polygons[static_cast<std::size_t>(i)];
    colour = polygon.colour;
    count = static_cast<int>(polygon.indices.size());
    for (int k = 0; k < count && k < capacity; ++k)
        indices[k] = polygon.indices[static_cast<std::size_t>(k)];
}

void renderBackEndSetVertex(RenderKernelObject* object, int i, long x, long y, long z) {
    VANTREL_ASSERT(object && i >= 0 && i < static_cast<int>(object->vertices.size()));
    object->vertices[static_cast<std::size_t>(i)] = {x, y, z};
}
