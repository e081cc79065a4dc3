/*
 * Builds a 3DS scene in memory through lib3ds, writes it to disk, and reads such files back into
 * plain structs. Create has to succeed before anything is added or saved, because the other
 * building calls return kNoMemory while no scene is held. Materials and meshes are filled in first
 * and then inserted into the one shared lib3ds file, which Save writes out. Read stands apart: it
 * loads a separate lib3ds file and leaves the scene being built alone.
 */
#include "platform/lib3ds/studio_file.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

#include <cstring>

namespace {

// The largest value of a 16-bit word. Faces store their vertex indices as Lib3dsWord, so a full
// mesh of 65535 vertices uses indices 0 to 65534.
constexpr std::size_t kLargest = 65535;

// Cuts names that don't fit: with size 4, "brick" becomes "bri". strncpy writes no terminator when
// the source fills the buffer, hence the explicit one. size must be at least 1.
void CopyName(char* to, std::size_t size, const std::string& from) {
    std::strncpy(to, from.c_str(), size - 1);
    to[size - 1] = '\0';
}

void CopyColour(Lib3dsRgba to, const std::array<float, 3>& from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = 1.0f;
}

}  // namespace

struct StudioFile::Impl {
    Lib3dsFile* file = nullptr;
    ~Impl() {
        if (file) lib3ds_file_free(file);
    }
};

StudioFile::StudioFile() : impl(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
StudioFile::~StudioFile() = default;

StudioFile::Result StudioFile::Create() {
    // A second Create discards the scene built so far.
    if (impl->file) lib3ds_file_free(impl->file);
    impl->file = lib3ds_file_new();
    return impl->file ? kOk : kNoMemory;
}

StudioFile::Result StudioFile::SetMasterScale(float scale) {
    if (!impl->file) return kNoMemory;
    impl->file->master_scale = scale;
    return kOk;
}

StudioFile::Result StudioFile::AddMaterial(const MaterialRecord& m) {
    if (!impl->file) return kNoMemory;
    Lib3dsMaterial* material = lib3ds_material_new();
    if (!material) return kNoMemory;
    CopyName(material->name, sizeof material->name, m.name);
    CopyColour(material->ambient, m.ambient);
    CopyColour(material->diffuse, m.diffuse);
    CopyColour(material->specular, m.specular);
    material->shininess = m.shininess;
    material->shin_strength = m.shininessStrength;
    material->self_ilpct = m.selfIllumination;
    // The flag follows from the strength: 0.25 turns it on, exactly 0 turns it off.
    material->self_illum = m.selfIllumination != 0.0f ? LIB3DS_TRUE : LIB3DS_FALSE;
    material->shading = static_cast<Lib3dsIntw>(m.shading);
    // Without a texture name the map stays as lib3ds_material_new left it.
    if (!m.textureName.empty()) {
        Lib3dsTextureMap& map = material->texture1_map;
        CopyName(map.name, sizeof map.name, m.textureName);
        map.percent = 1.0f;
        map.flags = 0;
        map.blur = 0.0f;
        map.scale[0] = map.scale[1] = 1.0f;
        map.offset[0] = map.offset[1] = 0.0f;
        map.rotation = 0.0f;
    }
    // From here the file owns the material and frees it along with itself.
    lib3ds_file_insert_material(impl->file, material);
    return kOk;
}

StudioFile::Result StudioFile::AddMesh(const Mesh& m) {
    if (!impl->file) return kNoMemory;
    // Checked before anything is allocated, so this return has nothing to release.
    if (m.vertices.size() > kLargest || m.faces.size() > kLargest) return kTooLarge;
    Lib3dsMesh* mesh = lib3ds_mesh_new(m.name.c_str());
    if (!mesh) return kNoMemory;
    const auto points = static_cast<Lib3dsDword>(m.vertices.size());
    const auto faces = static_cast<Lib3dsDword>(m.faces.size());
    const bool textured = !m.textureVertices.empty();
    // The texel list is sized by the vertex count, not by textureVertices, so that each texel
    // pairs with the point of the same index.
    if (!lib3ds_mesh_new_point_list(mesh, points) ||
        (textured && !lib3ds_mesh_new_texel_list(mesh, points)) ||
        !lib3ds_mesh_new_face_list(mesh, faces)) {
        // The mesh isn't in the file yet, so freeing the file would not release it.
        lib3ds_mesh_free(mesh);
        return kNoMemory;
    }
    for (Lib3dsDword i = 0; i < points; ++i) {
        for (int k = 0; k < 3; ++k) mesh->pointL[i].pos[k] = m.vertices[i][k];
        // With 8 vertices and 5 texture vertices, texels 5 to 7 are not written here; texture
        // vertices beyond the vertex count are ignored.
        if (textured && i < m.textureVertices.size()) {
            mesh->texelL[i][0] = m.textureVertices[i][0];
            mesh->texelL[i][1] = m.textureVertices[i][1];
        }
    }
    for (Lib3dsDword i = 0; i < faces; ++i) {
        const Face& f = m.faces[i];
        Lib3dsFace& face = mesh->faceL[i];
        for (int k = 0; k < 3; ++k) face.points[k] = static_cast<Lib3dsWord>(f.vertices[k]);
        face.flags = static_cast<Lib3dsWord>(f.flags);
        face.smoothing = f.smoothing;
        CopyName(face.material, sizeof face.material, f.material);
    }
    // Identity axes at the origin.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mesh->matrix[r][c] = r == c ? 1.0f : 0.0f;
    mesh->color = 0;
    lib3ds_file_insert_mesh(impl->file, mesh);
    return kOk;
}

StudioFile::Result StudioFile::Save(const std::string& path) {
    if (!impl->file) return kNoMemory;
    // The scene is kept after saving, so it can be extended and saved again.
    return lib3ds_file_save(impl->file, path.c_str()) ? kOk : kFileError;
}

bool StudioFile::Read(const std::string& path, Summary& out) {
    Lib3dsFile* file = lib3ds_file_load(path.c_str());
    if (!file) return false;
    // Reset only after a successful load: on failure the caller's summary is unchanged.
    out = Summary();
    out.masterScale = file->master_scale;
    for (Lib3dsMaterial* m = file->materials; m; m = m->next) {
        out.materials.push_back(m->name);
        // Pushed even when the name is empty, which keeps textures[i] matched to materials[i].
        out.textures.push_back(m->texture1_map.name);
    }
    for (Lib3dsMesh* m = file->meshes; m; m = m->next) {
        Mesh mesh;
        mesh.name = m->name;
        for (Lib3dsDword i = 0; i < m->points; ++i)
            mesh.vertices.push_back(
                {m->pointL[i].pos[0], m->pointL[i].pos[1], m->pointL[i].pos[2]});
        // Texels have their own count, so an untextured mesh yields an empty list.
        for (Lib3dsDword i = 0; i < m->texels; ++i)
            mesh.textureVertices.push_back({m->texelL[i][0], m->texelL[i][1]});
        for (Lib3dsDword i = 0; i < m->faces; ++i) {
            Face f;
            for (int k = 0; k < 3; ++k) f.vertices[k] = m->faceL[i].points[k];
            f.flags = m->faceL[i].flags;
            f.smoothing = m->faceL[i].smoothing;
            f.material = m->faceL[i].material;
            mesh.faces.push_back(f);
        }
        out.meshes.push_back(mesh);
    }
    // Names and coordinates have been copied into out by now, so nothing there points into the
    // freed file.
    lib3ds_file_free(file);
    return true;
}
