/*
 * Turns mesh text into builder contents in three stages. The text is cut into tokens, a recursive
 * parser gathers the meshes together with the matrix that places each one, and only then are
 * positions, normals and faces handed to the builder. Malformed input throws BadFile from whatever
 * depth the first two stages have reached, and ReadText turns that into D3DRMERR_BADFILE while the
 * builder is still untouched. The parser's methods share one token position, so each must consume
 * exactly its own part of the text for the next to start in the right place.
 */
#include "platform/d3drm/x_file_reader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/d3drm/detail/matrix_math.h"
#include "platform/d3drm/i_direct3drm_mesh_builder.h"

using namespace vantrel::d3drm;

namespace {

// 256 * 2^20 = 268,435,456 bytes; a file of exactly this size still passes.
constexpr size_t kMaxFileBytes = size_t(256) << 20;
// Frames nest by recursion; deeper than any real scene, a file is refused
// before the stack runs out.
constexpr int kMaxFrameDepth = 200;

// Braces have an empty value, text comes without its delimiters, and a number keeps its spelling
// until num() converts it.
struct Token {
    enum Kind { name, number, text, open, close } kind;
    std::string value;
};

// Carries no detail, because each cause ends in the same D3DRMERR_BADFILE.
struct BadFile {};

// Separators (";" and ",") carry nothing the reader needs: lists are read by
// their counts.
std::vector<Token> tokenize(const std::string& s, size_t at) {
    std::vector<Token> out;
    while (at < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[at]);
        // Separators, and the array bounds of template members.
        if (std::isspace(c) || c == ';' || c == ',' || c == '[' || c == ']') {
            ++at;
        } else if (c == '#' || (c == '/' && at + 1 < s.size() && s[at + 1] == '/')) {
            while (at < s.size() && s[at] != '\n') ++at;
        } else if (c == '{') {
            out.push_back({Token::open, {}});
            ++at;
        } else if (c == '}') {
            out.push_back({Token::close, {}});
            ++at;
        } else if (c == '"' || c == '<') {
            // A quoted string or a GUID in angle brackets. One that is never closed refuses the
            // file.
            char end = c == '"' ? '"' : '>';
            size_t stop = s.find(end, at + 1);
            if (stop == std::string::npos) throw BadFile{};
            out.push_back({Token::text, s.substr(at + 1, stop - at - 1)});
            at = stop + 1;
        } else if (std::isdigit(c) || c == '-' || c == '+' || c == '.') {
            // Letters are taken too, so that an exponent as in 1e25 stays in one piece. A spelling
            // like 1.5x or -nan also becomes a single token, which num() then refuses.
            size_t start = at;
            while (at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) ||
                                     s[at] == '.' || s[at] == '-' || s[at] == '+'))
                ++at;
            out.push_back({Token::number, s.substr(start, at - start)});
        } else if (std::isalpha(c) || c == '_') {
            size_t start = at;
            while (at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) ||
                                     s[at] == '_' || s[at] == '-' || s[at] == '.'))
                ++at;
            out.push_back({Token::name, s.substr(start, at - start)});
        } else {
            throw BadFile{};
        }
    }
    return out;
}

struct MaterialData {
    D3DCOLOR color = 0xFFFFFFFF;
};

// The index lists are checked while parsing, and ReadText relies on it: faces index positions,
// normalFaces index normals and, when present, have the same shape as faces. uvs is empty or has
// one entry per position, and faceMaterial is empty or has one per face.
struct MeshData {
    std::vector<D3DVECTOR> positions;
    std::vector<std::vector<unsigned>> faces;
    std::vector<D3DVECTOR> normals;
    std::vector<std::vector<unsigned>> normalFaces;
    std::vector<std::pair<float, float>> uvs;
    std::vector<unsigned> faceMaterial;
    std::vector<MaterialData> materials;
};

// One forward pass over the tokens. peek() and next() throw at the end of the list, so a loop
// waiting for a closing brace also ends when the text is cut short.
class Parser {
  public:
    explicit Parser(std::vector<Token> t) : t_(std::move(t)) {}

    void parseAll(std::vector<std::pair<MeshData, std::vector<float>>>& meshes) {
        D3DRMMATRIX4D identity;
        setIdentity(identity);
        while (at_ < t_.size()) parseObject(meshes, identity);
    }

  private:
    const Token& peek() const {
        if (at_ >= t_.size()) throw BadFile{};
        return t_[at_];
    }
    // The reference stays valid after the position moves on, since t_ is not changed once the
    // parser is built.
    const Token& next() {
        const Token& t = peek();
        ++at_;
        return t;
    }
    size_t left() const { return t_.size() - at_; }
    void expect(Token::Kind k) {
        if (next().kind != k) throw BadFile{};
    }
    double num() {
        const Token& t = next();
        if (t.kind != Token::number) throw BadFile{};
        double v = 0;
        const char* b = t.value.data();
        const char* e = b + t.value.size();
        // from_chars accepts a leading minus but not a plus.
        if (*b == '+') ++b;
        auto r = std::from_chars(b, e, v);
        // The whole token must be used up: 12abc stops early and is refused, as are 1e999, which
        // is out of range, and nan or inf, which from_chars does parse.
        if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) throw BadFile{};
        return v;
    }
    // A coordinate, colour or matrix entry: a number a float holds.
    float real() {
        double v = num();
        if (std::fabs(v) > double(std::numeric_limits<float>::max())) throw BadFile{};
        return float(v);
    }
    // A count of elements of `per` numbers each that the file can still hold.
    // Compared as doubles first: a huge, fractional or non-finite count never
    // reaches an integer conversion.
    size_t count(size_t per) {
        double v = num();
        if (!(v >= 0 && v <= double(left())) || v != std::floor(v)) throw BadFile{};
        const size_t n = size_t(v);
        // Dividing avoids the overflow that n * per could cause. With 30 tokens left and per = 3,
        // a count of 10 passes and 11 is refused, so callers can resize a vector by the result. A
        // per of 0 leaves just the check against left() above.
        if (per != 0 && n > left() / per) throw BadFile{};
        return n;
    }
    // A whole number from 0 to limit - 1. With a limit of 0 nothing passes, so a mesh without
    // positions cannot have faces.
    unsigned index(size_t limit) {
        double v = num();
        if (!(v >= 0 && v < double(limit)) || v != std::floor(v) ||
            v > double(std::numeric_limits<unsigned>::max()))
            throw BadFile{};
        return unsigned(v);
    }
    // An object's optional name and its opening brace.
    std::string openObject() {
        std::string name;
        if (peek().kind == Token::name) name = next().value;
        if (peek().kind == Token::text) ++at_;  // a GUID
        expect(Token::open);
        return name;
    }
    // Call it just after an opening brace, hence the starting depth of 1. For the rest "a { b } }"
    // the depth goes 1, 2, 1, 0, and the position ends after the matching brace.
    void skipBody() {
        int depth = 1;
        while (depth > 0) {
            const Token& t = next();
            if (t.kind == Token::open) ++depth;
            if (t.kind == Token::close) --depth;
        }
    }

    // place is the transform gathered from the enclosing frames. Mesh, Frame and named Material
    // objects are read; other kinds are skipped whole, braces included. Top-level objects have
    // depth 0, so depth 200 is still read and 201 is refused.
    void parseObject(std::vector<std::pair<MeshData, std::vector<float>>>& meshes,
                     const D3DRMMATRIX4D place, int depth = 0) {
        if (depth > kMaxFrameDepth) throw BadFile{};
        const Token& t = next();
        if (t.kind != Token::name) throw BadFile{};
        std::string kind = t.value;
        if (kind == "template") {
            ++at_;  // its name
            expect(Token::open);
            skipBody();
            return;
        }
        std::string name = openObject();
        if (kind == "Mesh") {
            MeshData m = parseMesh();
            // A C array cannot be assigned or moved as a value, so the matrix travels as 16
            // floats, row by row, and ReadText rebuilds it.
            std::vector<float> flat(&place[0][0], &place[0][0] + 16);
            meshes.emplace_back(std::move(m), std::move(flat));
        } else if (kind == "Frame") {
            D3DRMMATRIX4D local;
            setIdentity(local);
            D3DRMMATRIX4D world;
            // Until a matrix is read, the frame's children are placed as the frame's parent is.
            copyMatrix(world, place);
            while (peek().kind != Token::close) {
                if (peek().kind == Token::name && peek().value == "FrameTransformMatrix") {
                    ++at_;
                    openObject();
                    for (int i = 0; i < 16; ++i) local[i / 4][i % 4] = real();
                    expect(Token::close);
                    // Combined with place and not with the current world, so a second matrix in
                    // the same frame replaces the first instead of adding to it.
                    multiply(world, local, place);
                } else if (peek().kind == Token::open) {
                    ++at_;  // a reference to a named object
                    skipBody();
                } else {
                    parseObject(meshes, world, depth + 1);
                }
            }
            ++at_;
        } else if (kind == "Material" && !name.empty()) {
            // A later material of the same name replaces the earlier one for the references that
            // follow.
            named_[name] = parseMaterialBody();
        } else {
            skipBody();
        }
    }

    // Expects the opening brace to be consumed already and consumes the closing one itself. The
    // fixed part is 11 numbers: four for the colour, one for the power and six for specular and
    // emissive.
    MaterialData parseMaterialBody() {
        MaterialData m;
        const float r = real(), g = real(), b = real();
        num();                              // alpha
        num();                              // power
        for (int i = 0; i < 6; ++i) num();  // specular, emissive
        m.color = D3DRMCreateColorRGB(r, g, b);
        while (peek().kind != Token::close) {
            if (peek().kind == Token::name) {
                ++at_;
                openObject();
                skipBody();  // texture names: the builder keeps colours only
            } else {
                throw BadFile{};
            }
        }
        ++at_;
        return m;
    }

    std::vector<std::vector<unsigned>> parseFaces(size_t vertexCount) {
        // A face takes at least four tokens, its corner count and three indices. Two per face is a
        // looser bound, but it still ties the size of the list to the tokens left.
        size_t n = count(2);
        std::vector<std::vector<unsigned>> faces(n);
        for (auto& f : faces) {
            size_t k = count(1);
            if (k < 3) throw BadFile{};
            f.resize(k);
            for (auto& i : f) i = index(vertexCount);
        }
        return faces;
    }

    MeshData parseMesh() {
        MeshData m;
        size_t n = count(3);
        m.positions.resize(n);
        // Values inside braces are evaluated left to right, so the three reads fill x, y and z in
        // file order. As arguments of an ordinary call their order would be unspecified.
        for (auto& p : m.positions) p = {real(), real(), real()};
        m.faces = parseFaces(n);
        while (peek().kind != Token::close) {
            const Token& t = next();
            if (t.kind != Token::name) throw BadFile{};
            std::string kind = t.value;
            openObject();
            if (kind == "MeshNormals") {
                size_t nn = count(3);
                m.normals.resize(nn);
                for (auto& v : m.normals) v = {real(), real(), real()};
                m.normalFaces = parseFaces(nn);
                // ReadText looks up normalFaces by the face and corner numbers of faces, so both
                // the number of faces and the corners of each must agree.
                if (m.normalFaces.size() != m.faces.size()) throw BadFile{};
                for (size_t i = 0; i < m.faces.size(); ++i)
                    if (m.normalFaces[i].size() != m.faces[i].size()) throw BadFile{};
                expect(Token::close);
            } else if (kind == "MeshTextureCoords") {
                size_t nt = count(2);
                if (nt != n) throw BadFile{};
                m.uvs.resize(nt);
                for (auto& uv : m.uvs) uv = {real(), real()};
                expect(Token::close);
            } else if (kind == "MeshMaterialList") {
                size_t materials = count(0);
                size_t faceIndexes = count(1);
                // One index for all faces is allowed.
                if (faceIndexes != m.faces.size() && faceIndexes != 1) throw BadFile{};
                std::vector<unsigned> idx(faceIndexes);
                for (auto& i : idx) i = index(materials);
                while (peek().kind != Token::close) {
                    if (peek().kind == Token::open) {
                        ++at_;
                        const Token& ref = next();
                        auto it = named_.find(ref.value);
                        // Materials are looked up while parsing, so a named one must be defined
                        // ahead of the mesh that refers to it.
                        if (it == named_.end()) throw BadFile{};
                        m.materials.push_back(it->second);
                        expect(Token::close);
                    } else {
                        const Token& mt = next();
                        if (mt.kind != Token::name || mt.value != "Material") throw BadFile{};
                        openObject();
                        m.materials.push_back(parseMaterialBody());
                    }
                }
                ++at_;
                // The indices were checked against the declared number, so at least that many
                // materials must have followed.
                if (m.materials.size() < materials) throw BadFile{};
                // A single index is spread over the faces: with 3 faces, the index 1 gives 1, 1,
                // 1. A full list then takes its place.
                m.faceMaterial.assign(m.faces.size(), idx.empty() ? 0 : idx[0]);
                if (idx.size() == m.faces.size()) m.faceMaterial = idx;
            } else {
                skipBody();
            }
        }
        ++at_;
        return m;
    }

    std::vector<Token> t_;
    size_t at_ = 0;
    std::map<std::string, MaterialData> named_;
};

}  // namespace

HRESULT XFileReader::Read(const std::string& path, IDirect3DRMMeshBuilder* builder) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return D3DRMERR_FILENOTFOUND;
    std::string text;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (text.size() > kMaxFileBytes) return D3DRMERR_BADFILE;
    // "a/b.x" gives the folder "a", a bare "b.x" gives ".".
    size_t slash = path.find_last_of('/');
    return ReadText(text, slash == std::string::npos ? "." : path.substr(0, slash), builder);
}

HRESULT XFileReader::ReadText(const std::string& text, const std::string&,
                              IDirect3DRMMeshBuilder* builder) {
    if (!builder) return D3DRMERR_BADOBJECT;
    // The header is 16 characters, as in "xof 0302txt 0032". The format word sits at offset 8, and
    // tokens start right after the header.
    if (text.size() < 16 || text.compare(0, 4, "xof ") != 0 || text.compare(8, 3, "txt") != 0)
        return D3DRMERR_BADFILE;
    std::vector<std::pair<MeshData, std::vector<float>>> meshes;
    // Running out of memory or past a container's limit while parsing also counts as a bad file.
    // Nothing is added to the builder inside this block.
    try {
        Parser p(tokenize(text, 16));
        p.parseAll(meshes);
    } catch (const BadFile&) {
        return D3DRMERR_BADFILE;
    } catch (const std::bad_alloc&) {
        return D3DRMERR_BADFILE;
    } catch (const std::length_error&) {
        return D3DRMERR_BADFILE;
    }
    for (auto& [m, flat] : meshes) {
        D3DRMMATRIX4D place;
        for (int i = 0; i < 16; ++i) place[i / 4][i % 4] = flat[size_t(i)];
        float nm[3][3];
        normalMatrix(nm, place);
        // Indices in the file start at 0 for each mesh, so they are shifted by what the builder
        // held before this one. With 24 positions already there, the file's index 0 becomes 24.
        // The size has to be read ahead of the loop that adds more.
        unsigned base = unsigned(builder->Positions().size());
        for (size_t i = 0; i < m.positions.size(); ++i) {
            auto uv = i < m.uvs.size() ? m.uvs[i] : std::pair<float, float>{0, 0};
            builder->AddPosition(transformPoint(m.positions[i], place), uv.first, uv.second);
        }
        unsigned normalBase = unsigned(builder->Normals().size());
        for (const D3DVECTOR& n : m.normals) {
            // The normal is multiplied as a row vector, and normalized afterwards because the
            // matrix may change its length.
            D3DVECTOR t{n.x * nm[0][0] + n.y * nm[1][0] + n.z * nm[2][0],
                        n.x * nm[0][1] + n.y * nm[1][1] + n.z * nm[2][1],
                        n.x * nm[0][2] + n.y * nm[1][2] + n.z * nm[2][2]};
            builder->AddNormal(normalized(t));
        }
        for (size_t f = 0; f < m.faces.size(); ++f) {
            IDirect3DRMMeshBuilder::Face face;
            for (size_t k = 0; k < m.faces[f].size(); ++k) {
                // ~0u marks a corner without a normal.
                unsigned normal = m.normals.empty() ? ~0u : normalBase + m.normalFaces[f][k];
                face.vertices.push_back({base + m.faces[f][k], normal});
            }
            // Without a material list the face keeps its default colour.
            if (f < m.faceMaterial.size() && m.faceMaterial[f] < m.materials.size())
                face.color = m.materials[m.faceMaterial[f]].color;
            builder->AddFace(std::move(face));
        }
    }
    return D3DRM_OK;
}
