#include "platform/d3drm/x_file_writer.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "platform/d3drm/i_direct3drm_material.h"
#include "platform/d3drm/i_direct3drm_mesh_builder.h"
#include "platform/d3drm/i_direct3drm_texture.h"

namespace {

void number(std::string& out, double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    out.append(buf, r.ptr);
}

void integer(std::string& out, long v) {
    out += std::to_string(v);
}

// "a;b;c;" then "," between elements and ";" after the last.
void endElement(std::string& out, size_t i, size_t n) {
    out += i + 1 < n ? ",\n" : ";\n";
}

std::string fileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string XFileWriter::Text(const IDirect3DRMMeshBuilder& b, D3DRMSAVEOPTIONS options) {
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
                integer(out, long(normals ? fv.normal : fv.position));
            }
            out += ";";
            endElement(out, i, faces.size());
        }
    };
    faceList(false);

    if ((options & D3DRMXOFSAVE_MATERIALS) && !faces.empty()) {
        using Key = std::tuple<D3DCOLOR, const IDirect3DRMMaterial*, const IDirect3DRMTexture*>;
        std::map<Key, size_t> index;
        std::vector<Key> order;
        std::vector<size_t> faceMaterial;
        for (const auto& f : faces) {
            Key k{f.color, f.material, f.texture};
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
            number(out, material ? material->GetPower() : 0.0);
            out += ";\n   ";
            D3DVECTOR s = material ? material->GetSpecular() : D3DVECTOR{};
            D3DVECTOR e = material ? material->GetEmissive() : D3DVECTOR{};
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
        const auto& nor = b.Normals();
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

HRESULT XFileWriter::Write(const std::string& path, const IDirect3DRMMeshBuilder& builder,
                           D3DRMSAVEOPTIONS options) {
    std::string text = Text(builder, options);
    std::string temp = path + ".tmp~";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return D3DRMERR_BADFILE;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return D3DRMERR_BADFILE;
    }
    return D3DRM_OK;
}
