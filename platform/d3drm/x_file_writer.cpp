/*
 * Turns a mesh builder into mesh-file text and saves it. Text passes a flag down to the file-local
 * text function, which appends vertices, faces and the optional material, normal and
 * texture-coordinate blocks to one string; a single number that cannot be written clears the flag
 * and the whole string is dropped. Write takes the finished string to disk, so a refused mesh
 * opens no file. Normals that corners lack are worked out beforehand, in a table shared by the
 * normals block and its face list.
 */
#include "platform/d3drm/x_file_writer.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

#include "platform/d3drm/i_direct3drm_material.h"
#include "platform/d3drm/i_direct3drm_mesh_builder.h"
#include "platform/d3drm/i_direct3drm_texture.h"

namespace {

// Room for the largest double in fixed notation with six decimals.
constexpr std::size_t kNumberBytes = std::numeric_limits<double>::max_exponent10 + 16;

// The file form has no words for NaN and infinity: such a number is written
// as 0 and the text is refused as a whole (see Write).
void number(std::string& out, double v, bool& finite) {
    if (!std::isfinite(v)) {
        finite = false;
        v = 0;
    }
    // 308 + 16 gives 324 bytes; the longest value needs a sign, 309 digits, a point and six
    // decimals, 317 in all.
    char buf[kNumberBytes];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) {
        finite = false;
        out += "0.000000";
        return;
    }
    // to_chars writes no terminating zero, so the end of the digits has to come from r.ptr.
    out.append(buf, r.ptr);
}

void integer(std::string& out, long v) {
    out += std::to_string(v);
}

// "a;b;c;" then "," between elements and ";" after the last.
void endElement(std::string& out, size_t i, size_t n) {
    // With n = 3, elements 0 and 1 get a comma and element 2 the semicolon. Writing i + 1 < n
    // instead of i < n - 1 keeps the unsigned arithmetic from wrapping at n = 0.
    out += i + 1 < n ? ",\n" : ";\n";
}

// Cuts at the last slash: "maps/wall.bmp" gives "wall.bmp", and a path without a slash comes back
// whole.
std::string fileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace {

// The unit normal of the face's first corner, worked in doubles so that far
// coordinates do not overflow; zero for a degenerate face.
D3DVECTOR faceNormal(const IDirect3DRMMeshBuilder& b, const IDirect3DRMMeshBuilder::Face& f) {
    const auto& pos = b.Positions();
    if (f.vertices.size() < 3) return {0, 0, 0};
    for (size_t k = 0; k < 3; ++k)
        if (f.vertices[k].position >= pos.size()) return {0, 0, 0};
    const D3DVECTOR& a = pos[f.vertices[0].position];
    const D3DVECTOR& p = pos[f.vertices[1].position];
    const D3DVECTOR& q = pos[f.vertices[2].position];
    // Widened before the subtraction, since the difference of two large floats can itself overflow
    // a float.
    const double u[3] = {double(p.x) - a.x, double(p.y) - a.y, double(p.z) - a.z};
    const double v[3] = {double(q.x) - a.x, double(q.y) - a.y, double(q.z) - a.z};
    // The cross product u x v, so the corner order decides the side: u = (1,0,0) and v = (0,1,0)
    // give (0,0,1).
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Written as !(l > 0) so that a NaN length is caught along with zero; dividing by either would
    // put NaN in the normal.
    if (!(l > 0) || !std::isfinite(l)) return {0, 0, 0};
    return {float(n[0] / l), float(n[1] / l), float(n[2] / l)};
}

// A face vertex without a normal of its own (a mesh without normals merged
// beside one with them) gets its face's normal, as the viewer draws it.
struct NormalTable {
    // The builder's normals first, in their old order, then the computed ones; faces holds one
    // index into them per face corner.
    std::vector<D3DVECTOR> normals;
    std::vector<std::vector<unsigned>> faces;
};

NormalTable normalTable(const IDirect3DRMMeshBuilder& b) {
    NormalTable t{b.Normals(), {}};
    for (const auto& f : b.Faces()) {
        std::vector<unsigned>& indices = t.faces.emplace_back();
        // Marks that this face has no computed normal yet, so that one is made at most once and
        // shared by its bare corners.
        unsigned own = ~0u;
        for (const auto& fv : f.vertices) {
            // Tested against the builder's count, not the growing table: with 4 normals, a corner
            // holding index 4 has none, even after another face's computed normal has taken slot
            // 4.
            if (fv.normal < b.Normals().size()) {
                indices.push_back(fv.normal);
                continue;
            }
            if (own == ~0u) {
                own = unsigned(t.normals.size());
                t.normals.push_back(faceNormal(b, f));
            }
            indices.push_back(own);
        }
    }
    return t;
}

std::string text(const IDirect3DRMMeshBuilder& b, D3DRMSAVEOPTIONS options, bool& finite) {
    // Hides the function of the same name, so that no call below can forget to pass the flag.
    auto number = [&finite](std::string& out, double v) { ::number(out, v, finite); };
    std::string out = "xof 0302txt 0032\n\nHeader {\n 1;\n 0;\n 1;\n}\n\nMesh {\n ";
    const auto& pos = b.Positions();
    const auto& faces = b.Faces();
    integer(out, long(pos.size()));
    out += ";\n";
    for (size_t i = 0; i < pos.size(); ++i) {
        out += " ";
        number(out, pos[i].x);
        out += ";";
        number(out, pos[i].y);
        out += ";";
        number(out, pos[i].z);
        out += ";";
        endElement(out, i, pos.size());
    }
    // The condition is the same as the one guarding MeshNormals below; faceList(true) indexes this
    // table and must not run while it is empty.
    const NormalTable normalIndex =
        (options & D3DRMXOFSAVE_NORMALS) && !b.Normals().empty() ? normalTable(b) : NormalTable{};
    // Writes the face list in either of its two uses. Both have the same face and corner counts,
    // because normalTable adds one index for each corner; just the indices differ.
    auto faceList = [&](bool normals) {
        out += " ";
        integer(out, long(faces.size()));
        out += ";\n";
        for (size_t i = 0; i < faces.size(); ++i) {
            out += " ";
            integer(out, long(faces[i].vertices.size()));
            out += ";";
            for (size_t k = 0; k < faces[i].vertices.size(); ++k) {
                if (k) out += ",";
                const auto& fv = faces[i].vertices[k];
                integer(out, long(normals ? normalIndex.faces[i][k] : fv.position));
            }
            out += ";";
            endElement(out, i, faces.size());
        }
    };
    faceList(false);

    if ((options & D3DRMXOFSAVE_MATERIALS) && !faces.empty()) {
        using Key = std::tuple<D3DCOLOR, const IDirect3DRMMaterial*, const IDirect3DRMTexture*>;
        // Finds the number a combination already has, while order keeps the combinations by first
        // use. Walking the map instead would sort by pointer value and no longer match the numbers
        // given to the faces.
        std::map<Key, size_t> index;
        std::vector<Key> order;
        std::vector<size_t> faceMaterial;
        for (const auto& f : faces) {
            Key k{f.color, f.material, f.texture};
            // order.size() is the next free number and is used just when the key is new: faces
            // with keys A, B, A get 0, 1, 0, and A and B are written once each.
            auto [it, added] = index.emplace(k, order.size());
            if (added) order.push_back(k);
            faceMaterial.push_back(it->second);
        }
        out += "\n MeshMaterialList {\n  ";
        integer(out, long(order.size()));
        out += ";\n  ";
        integer(out, long(faces.size()));
        out += ";\n";
        for (size_t i = 0; i < faceMaterial.size(); ++i) {
            out += "  ";
            integer(out, long(faceMaterial[i]));
            endElement(out, i, faceMaterial.size());
        }
        for (const Key& k : order) {
            auto [color, material, texture] = k;
            out += "\n  Material {\n   ";
            number(out, D3DRMColorGetRed(color));
            out += ";";
            number(out, D3DRMColorGetGreen(color));
            out += ";";
            number(out, D3DRMColorGetBlue(color));
            out += ";1.000000;;\n   ";
            // A face may have a colour but no material; its power, specular and emissive values
            // are then zero.
            number(out, material ? material->GetPower() : 0.0);
            out += ";\n   ";
            D3DVECTOR s = material ? material->GetSpecular() : D3DVECTOR{};
            D3DVECTOR e = material ? material->GetEmissive() : D3DVECTOR{};
            // The values carry no labels, so specular has to come before emissive.
            for (D3DVECTOR v : {s, e}) {
                number(out, v.x);
                out += ";";
                number(out, v.y);
                out += ";";
                number(out, v.z);
                out += ";;\n   ";
            }
            if (texture && (options & D3DRMXOFSAVE_TEXTURENAMES)) {
                out += "TextureFilename {\n    \"" + fileName(texture->Name()) + "\";\n   }\n";
            }
            out += "  }\n";
        }
        out += " }\n";
    }

    if ((options & D3DRMXOFSAVE_NORMALS) && !b.Normals().empty()) {
        const auto& nor = normalIndex.normals;
        out += "\n MeshNormals {\n ";
        integer(out, long(nor.size()));
        out += ";\n";
        for (size_t i = 0; i < nor.size(); ++i) {
            out += " ";
            number(out, nor[i].x);
            out += ";";
            number(out, nor[i].y);
            out += ";";
            number(out, nor[i].z);
            out += ";";
            endElement(out, i, nor.size());
        }
        faceList(true);
        out += " }\n";
    }

    if ((options & D3DRMXOFSAVE_TEXTURECOORDINATES) && !pos.empty()) {
        const auto& uv = b.TextureCoordinates();
        out += "\n MeshTextureCoords {\n ";
        integer(out, long(uv.size()));
        out += ";\n";
        for (size_t i = 0; i < uv.size(); ++i) {
            out += " ";
            number(out, uv[i].first);
            out += ";";
            number(out, uv[i].second);
            out += ";";
            endElement(out, i, uv.size());
        }
        out += " }\n";
    }
    out += "}\n";
    return out;
}

}  // namespace

std::string XFileWriter::Text(const IDirect3DRMMeshBuilder& b, D3DRMSAVEOPTIONS options) {
    bool finite = true;
    std::string out = text(b, options, finite);
    // An accepted text holds at least the header, so an empty string can stand for refusal without
    // confusion.
    return finite ? out : std::string();
}

HRESULT XFileWriter::Write(const std::string& path, const IDirect3DRMMeshBuilder& builder,
                           D3DRMSAVEOPTIONS options) {
    const std::string text = Text(builder, options);
    if (text.empty()) return D3DRMERR_BADVALUE;
    // In the target's own directory, because rename cannot move a file between file systems.
    std::string temp = path + ".tmp~";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return D3DRMERR_BADFILE;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The call stands before "&& ok" here and below, so that the file is still flushed and closed
    // after a failed write. Buffered data may first fail to reach the disk at this point.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    // A failed write stops before rename, so a cut-off file never takes the target's place; either
    // failure removes the temporary file.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return D3DRMERR_BADFILE;
    }
    return D3DRM_OK;
}
