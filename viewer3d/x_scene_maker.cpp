/*
 * Turns a project's points, lines, faces, cylinders and camera stations into Direct3D Retained
 * Mode visuals, for a viewer or for a saved text mesh file. Point records and feature records
 * refer to each other, so that a changed point rebuilds the features using it and a smooth face
 * updates the normals of its corners. A build therefore makes the points first, then loads export
 * textures, then makes the features and finally the stations. The records share the scale, the
 * settings cached for one build, and the maps of materials and textures. A record owns one
 * reference to its mesh and the frame holds another.
 */
#include "viewer3d/x_scene_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "features/colour.h"
#include "features/feature.h"
#include "features/feature_collection.h"
#include "features/line.h"
#include "features/material.h"
#include "features/object_name.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/affine_station.h"
#include "fitting/basic_affine.h"
#include "fitting/cylinder.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "imaging/image.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "numerics/point_2d_double.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/views/v_path_string.h"
#include "model/project.h"
#include "numerics/extents.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/d3drm/i_direct3drm.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_material.h"
#include "platform/d3drm/i_direct3drm_mesh.h"
#include "platform/d3drm/i_direct3drm_mesh_builder.h"
#include "platform/d3drm/i_direct3drm_texture.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/owning_ord_collect.h"
#include "services/preferences.h"
#include "services/progress.h"
#include "services/text_file_writer.h"
#include "platform/win32/resources.h"
#include "viewer3d/dx_util.h"

#ifndef VANTREL_DATA_DIR
#define VANTREL_DATA_DIR ""
#endif

// Passes the result on together with the place of the call. A failed result may end the calling
// function here, so code that still holds a fresh reference releases it first and checks
// afterwards.
#define CHECK_D3D(call) checkD3DResult((call), __FILE__, __LINE__)

namespace fs = std::filesystem;

namespace {

constexpr D3DRMRENDERQUALITY kPhong = D3DRMRENDER_PHONG;

// A percent setting held to its key's range: 0 or a negative value would
// make the symbol infinite or inside out.
double SizeSetting(const char* key, double fallback, double most) {
    // The test is written as a negation so that a value that is not a number also falls to 0.01.
    // With that floor, a divisor made from the setting is at most 100 / 0.01 = 10000.
    const double v = Preferences::Global().GetReal(key, fallback, XSceneMaker::kSection);
    if (!(v >= 0.01)) return 0.01;
    return std::min(v, most);
}

// The number of sides of a tube from a triangle count setting.
int TubeSides(const char* key, int fallback, int exporting) {
    // BuildTube makes four triangles for each side, two on the wall and one on each cap, hence the
    // division. A setting of 24 gives 6 sides and 80 gives 20, while 10 would give 2 and is raised
    // to 4.
    const int faces = Preferences::Global().GetInt(
        key, fallback, exporting ? XSceneMaker::kExportSection : XSceneMaker::kSection);
    return std::max(faces / 4, 4);
}

D3DVECTOR Vec(double x, double y, double z) {
    return D3DVECTOR{static_cast<D3DVALUE>(x), static_cast<D3DVALUE>(y), static_cast<D3DVALUE>(z)};
}

// The error code overload turns a path that cannot be examined into false instead of an exception.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

}  // namespace

// Leaves the factory and the project null. Creating meshes needs the factory, and BuildScene
// asserts a project.
XSceneMaker::XSceneMaker() {
    Init();
}

// The project is set before RefreshAffine, which reads the active transform from it.
XSceneMaker::XSceneMaker(Project* p) {
    Init();
    ReadSizeSettings();
    CHECK_D3D(Direct3DRMCreate(&lpD3DRM));
    CHECK_D3D(lpD3DRM->SetDefaultTextureColors(16777216));
    CHECK_D3D(lpD3DRM->SetDefaultTextureShades(256));
    project = p;
    RefreshAffine();
}

XSceneMaker::~XSceneMaker() {
    // The records release their meshes; the factory goes last.
    textures.Reset(0);
    materials.Reset(0);
    features.Reset(0);
    cameras.Reset(0);
    points.Reset(0);
    ReleaseAndClear(lpD3DRM);
}

// The starting state is an export of points and lines at full texture quality. Faces, cylinders,
// curves, stations and textures have to be switched on before a build to appear.
void XSceneMaker::Init() {
    lpD3DRM = nullptr;
    project = nullptr;
    affine = nullptr;
    useAffine = 0;
    export_ = 1;
    textureQuality = 1.0;
    exportPath.clear();
    showPoints = showLines = 1;
    showSurfaces = showCylinders = cylindersAsLines = showCurves = showStations = showTextures = 0;
}

// An invalid transform is treated as none, so the other methods need to test only useAffine and
// the pointer. The pointer is not refreshed by a build: call this again when the project's active
// transform changes.
void XSceneMaker::RefreshAffine() {
    affine = project ? project->GetActiveTransform() : nullptr;
    if (affine && !affine->IsValid()) affine = nullptr;
}

// Turns percentages of the model size into divisors: 0.5 percent becomes 100 / 0.5 = 200, so the
// size is modelSize / 200. A positive percentage of the maker's own replaces the stored setting
// and is not held to its range.
void XSceneMaker::ReadSizeSettings() {
    pointSizeDivisor = 100.0 / SizeSetting(kPointSizeKey, 0.5, 100.0);
    lineSizeDivisor = 100.0 / SizeSetting(kLineSizeKey, 0.5, 100.0);
    if (ownPointPercent > 0) pointSizeDivisor = 100.0 / ownPointPercent;
    if (ownLinePercent > 0) lineSizeDivisor = 100.0 / ownLinePercent;
    stationSizeDivisor = 100.0 / SizeSetting(kStationSizeKey, 10.0, 150.0);
}

// Sizes are in scene units, after sizeScale. With a modelSize of 100 and the default settings,
// kind 0 gives 100 / 200 = 0.5, half the edge of a point's cube; kind 1 gives 100 / 200 * 5 = 2.5,
// which BuildTube divides by 4; kind 2 gives 100 / 10 * 1.5 = 15, the diagonal of a station
// symbol.
double XSceneMaker::GetSize(int kind) const {
    switch (kind) {
        case 0:
            return modelSize / pointSizeDivisor;
        case 1:
            return modelSize / lineSizeDivisor * 5.0;
        case 2:
            return modelSize / stationSizeDivisor * 1.5;
        default:
            return 1.0;
    }
}

// The result is proportional to the shininess, so Build can call this with 1.0 to get the bare
// factor. The factor comes from the export section for a viewer too.
double XSceneMaker::ShininessPower(double shininess) {
    return shininess * Preferences::Global().GetReal("XShininessFactor", 500.0, kExportSection);
}

// Converts a project point in place: transform first, then scale, then mirrored z. With no
// transform and a sizeScale of 2, (1, 2, 3) becomes (2, 4, -6). On false the point has not been
// brought into the scene and the caller must leave its object out.
bool XSceneMaker::ToScene(Point3DDouble& p) {
    if (useAffine && affine && !affine->ConvertPoint(p)) {
        // One warning stands for all objects that fail, stations included; Build clears the flag
        // at its start.
        if (!warnedAffine)
            ShowWarning(
                "Some objects cannot be converted by the scale/rotation result and are "
                "not shown.");
        warnedAffine = 1;
        return false;
    }
    p *= sizeScale;
    // Retained Mode works in a left-handed system, so one axis is turned round. This also reverses
    // the turning direction of triangles, which BuildFace and UpdatePointNormal allow for, and
    // AddStation applies the same mirror to its matrix.
    p.z() = -p.z();
    return true;
}

// Takes the mesh out of the frame and gives up the record's own reference, which must be the last.
// The Release stands inside the assertion, so the assertion has to evaluate its argument in all
// configurations. The pointer is taken by reference and cleared, and null is accepted, so a record
// without a mesh can be passed as it is.
void XSceneMaker::DropVisual(IDirect3DRMMesh*& mesh, IDirect3DRMFrame* frame) {
    if (!mesh) return;
    CHECK_D3D(frame->DeleteVisual(mesh));
    VANTREL_ASSERT(mesh->Release() == 0);
    mesh = nullptr;
}

// Keeps one Direct3D material for each project material. The map holds the reference that
// CreateMaterial returned; callers get a borrowed pointer. The diffuse colour is not part of it,
// since ApplyMaterial sets that on the mesh group.
IDirect3DRMMaterial* XSceneMaker::MaterialFor(Material* mat, double shininess,
                                              const Colour& specular, const Colour& emissive) {
    // A build reads the factor once, not for every visual.
    const auto power = static_cast<D3DVALUE>(building ? shininess * buildShininessFactor
                                                      : ShininessPower(shininess));
    if (IDirect3DRMMaterial* known = materials.getValueAtKey(mat)) {
        // A build starts without materials: one made during it has these
        // values already.
        if (building) return known;
        // Shared by every visual of the material: an edited material shows
        // on all of them as soon as one is rebuilt.
        known->SetPower(power);
        // Colour components run from 0 to 255 in the project and from 0 to 1 here, so 51 becomes
        // 0.2.
        known->SetSpecular(static_cast<float>(specular.Red()) / 255.0f,
                           static_cast<float>(specular.Green()) / 255.0f,
                           static_cast<float>(specular.Blue()) / 255.0f);
        known->SetEmissive(static_cast<float>(emissive.Red()) / 255.0f,
                           static_cast<float>(emissive.Green()) / 255.0f,
                           static_cast<float>(emissive.Blue()) / 255.0f);
        return known;
    }
    IDirect3DRMMaterial* made = nullptr;
    CHECK_D3D(lpD3DRM->CreateMaterial(power, &made));
    made->SetSpecular(static_cast<float>(specular.Red()) / 255.0f,
                      static_cast<float>(specular.Green()) / 255.0f,
                      static_cast<float>(specular.Blue()) / 255.0f);
    made->SetEmissive(static_cast<float>(emissive.Red()) / 255.0f,
                      static_cast<float>(emissive.Green()) / 255.0f,
                      static_cast<float>(emissive.Blue()) / 255.0f);
    VANTREL_ASSERT(materials.atKeyPut(mat, made));
    return made;
}

// Gives one mesh group its colour, material and quality. A null feature means the cube of a point.
// The material must not be null: callers put defaultMaterial in its place.
void XSceneMaker::ApplyMaterial(IDirect3DRMMesh* mesh, long group, Material* mat, Feature* feat) {
    // A build gives the cubes of one material, one after another, the look
    // it worked out for the first of them.
    const bool cube = building && !feat;
    CubeLook look;
    // The remembered look is good for one build only. Build empties it at the start and again on
    // leaving, so a material edited between builds is read afresh.
    if (cube && mat == buildCubeLook.mat) {
        look = buildCubeLook;
    } else {
        Colour ambient, diffuse, specular, emissive;
        double shininess = 0;
        mat->GetColours(ambient, diffuse, specular, emissive, shininess);
        if (feat && feat->isA(SurfaceElementCls) && mat->GetDiffuseType() == Material::PhotoColor)
            diffuse = feat->GetColour(project);
        look.mat = mat;
        // The diffuse colour goes into the group and not into the shared material, because faces
        // coloured from photographs can differ in it while using the same material.
        look.colour = D3DRMCreateColorRGB(static_cast<float>(diffuse.Red()) / 255.0f,
                                          static_cast<float>(diffuse.Green()) / 255.0f,
                                          static_cast<float>(diffuse.Blue()) / 255.0f);
        look.material = MaterialFor(mat, shininess, specular, emissive);
        if (cube) buildCubeLook = look;
    }
    CHECK_D3D(mesh->SetGroupColor(group, look.colour));
    CHECK_D3D(mesh->SetGroupMaterial(group, look.material));
    CHECK_D3D(mesh->SetGroupQuality(group, kPhong));
    // Cubes carry no texture, so only features ask for perspective-correct mapping.
    if (feat) CHECK_D3D(mesh->SetGroupMapping(group, D3DRMMAP_PERSPCORRECT));
}

// --- points

void XSceneMaker::AddPoint(ObjectPoint* op, IDirect3DRMFrame* frame) {
    // The record is made even when the point turns out not to be drawn, because UpdateAssociations
    // needs one for each corner it links.
    ScenePointAssoc* opa = points.getValueOrPut(op, [op] { return new ScenePointAssoc(op); });
    // Copied: a feature rebuilt from here may change the point's list.
    const std::vector<Feature*> users = opa->features;
    // Lines and faces take their positions from the point, so they are rebuilt with it. During a
    // build the record is new and this list is empty.
    for (Feature* f : users) AddFeature(f, frame);

    const Point3DRandom* approx =
        showPoints && op->HasApproximation(0) ? op->Approximation() : nullptr;
    // The old cube goes before the tests that may return, so a point that is now hidden, has lost
    // its approximation or cannot be converted does not leave a cube behind.
    DropVisual(opa->d3drmObj, frame);
    if (!approx) return;
    Point3DDouble pt(approx->x().getValue(), approx->y().getValue(), approx->z().getValue());
    if (!ToScene(pt)) return;
    // A build reads the setting once: the settings file is not read per point.
    const bool average = building ? buildAverageNormals : AverageNormalsSetting();

    // The face indices follow from the vertex count: a cube of the last
    // build with as many vertices needs only its new corners.
    const unsigned vertexCount = average ? 8 : 24;
    // Averaged normals let three sides share a corner, giving 8 vertices; faceted ones need three
    // normals at each corner, giving 8 * 3 = 24. The spare's reference passes to the record.
    // Outside a build there are no spares and this is null.
    IDirect3DRMMesh* spare = TakeSpareCube(vertexCount);
    if (spare)
        opa->d3drmObj = spare;
    else
        CHECK_D3D(lpD3DRM->CreateMesh(&opa->d3drmObj));
    // A mesh that the frame refused must not stay in the record, or the next DropVisual would ask
    // the frame to delete a visual it does not have.
    if (const HRESULT added = frame->AddVisual(opa->d3drmObj); added != D3DRM_OK) {
        VANTREL_ASSERT(opa->d3drmObj->Release() == 0);
        opa->d3drmObj = nullptr;
        CHECK_D3D(added);
    }
    // Leads from the mesh back to its point. It is set on a reused cube as well, which may have
    // belonged to another point.
    opa->d3drmObj->SetAppData(reinterpret_cast<std::uintptr_t>(op));

    const double s = GetSize(0);
    const double x = pt.x(), y = pt.y(), z = pt.z();
    const D3DCOLOR white = D3DRMCreateColorRGB(1.0f, 1.0f, 1.0f);
    // Two triangles for each of the six sides, as indices into the corner list of the averaged
    // branch. The first six, 0 to 3, are the side where y is positive. The order of the corners
    // there and this table must change together.
    static constexpr unsigned kAverageFaces[36] = {0, 1, 2, 2, 1, 3, 0, 2, 4, 4, 2, 6,
                                                   2, 3, 6, 6, 3, 7, 4, 6, 5, 5, 6, 7,
                                                   0, 4, 1, 1, 4, 5, 1, 5, 3, 3, 5, 7};
    // An index here is 3 * corner + normal, where normal 0 lies along x, 1 along z and 2 along y.
    // For example 23 = 3 * 7 + 2 is corner 7 with its y normal. The corner order and the normal
    // order in the faceted branch are bound to this table.
    static constexpr unsigned kFacetedFaces[36] = {2, 5,  20, 20, 5,  23, 19, 22, 13, 13, 22, 16,
                                                   0, 18, 6,  6,  18, 12, 1,  7,  4,  4,  7,  10,
                                                   8, 14, 11, 11, 14, 17, 3,  9,  21, 21, 9,  15};
    D3DRMVERTEX v[24];
    unsigned count = 0;
    const unsigned* faces = average ? kAverageFaces : kFacetedFaces;
    if (average) {
        static const int sign[8][3] = {{-1, 1, 1},  {1, 1, 1},  {-1, 1, -1},  {1, 1, -1},
                                       {-1, -1, 1}, {1, -1, 1}, {-1, -1, -1}, {1, -1, -1}};
        // One divided by the square root of 3, which brings a normal of the form (±1, ±1, ±1) to
        // unit length.
        const float k = 0.57735f;
        for (const auto& c : sign) {
            D3DRMVERTEX vx;
            vx.position = Vec(x + c[0] * s, y + c[1] * s, z + c[2] * s);
            vx.normal = D3DVECTOR{static_cast<float>(c[0]) * k, static_cast<float>(c[1]) * k,
                                  static_cast<float>(c[2]) * k};
            vx.color = white;
            v[count++] = vx;
        }
    } else {
        // The corners are ordered differently from those of the averaged branch, to match
        // kFacetedFaces.
        static const int sign[8][3] = {{-1, 1, 1},   {1, 1, 1},   {-1, -1, 1}, {1, -1, 1},
                                       {-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}};
        for (const auto& c : sign) {
            const D3DVECTOR at = Vec(x + c[0] * s, y + c[1] * s, z + c[2] * s);
            const D3DVECTOR normals[3] = {
                {float(c[0]), 0, 0}, {0, 0, float(c[2])}, {0, float(c[1]), 0}};
            for (const D3DVECTOR& n : normals) {
                D3DRMVERTEX vx;
                vx.position = at;
                vx.normal = n;
                vx.color = white;
                v[count++] = vx;
            }
        }
    }
    VANTREL_ASSERT(count == vertexCount);
    // Zero is also right for a spare, because KeepSpareCubes accepts only meshes with exactly one
    // group.
    D3DRMGROUPINDEX group = 0;
    // A spare keeps its triangles and has just its vertices overwritten; a new mesh gets 12
    // triangles of 3 corners together with the vertices.
    if (spare)
        CHECK_D3D(opa->d3drmObj->SetVertices(group, 0, count, v));
    else
        CHECK_D3D(opa->d3drmObj->AddGroup(count, 12, 3, faces, v, &group));

    // Whatever the material's diffuse type, a cube shows its diffuse colour.
    Material* mat = op->GetMaterial() ? op->GetMaterial() : &defaultMaterial;
    ApplyMaterial(opa->d3drmObj, group, mat, nullptr);
}

// Moves cubes out of the old point records before Build empties them, which would otherwise
// release the meshes. The reference moves with the pointer, hence the null left in the record.
void XSceneMaker::KeepSpareCubes() {
    ReleaseSpareCubes();
    for (const auto& [op, opa] : points) {
        IDirect3DRMMesh*& mesh = opa->d3drmObj;
        // Only a cube that no frame, picking result or caller holds any more.
        if (mesh && mesh->RefCount() == 1 && mesh->GetGroupCount() == 1) {
            spareCubes.push_back(mesh);
            mesh = nullptr;
        }
    }
}

// Hands over the next cube that fits, with its reference, or null when none is left. Cubes that do
// not fit are released on the way, so after a change of the normals setting the first call clears
// out those of the old kind.
IDirect3DRMMesh* XSceneMaker::TakeSpareCube(unsigned vertexCount) {
    while (nextSpare < spareCubes.size()) {
        IDirect3DRMMesh* mesh = spareCubes[nextSpare];
        // The slot is cleared so that ReleaseSpareCubes cannot release a cube that has been given
        // away.
        spareCubes[nextSpare++] = nullptr;
        // A cube of the other kind of normals has other faces.
        if (mesh->RenderGroups()[0].vertices.size() == vertexCount) return mesh;
        VANTREL_ASSERT(mesh->Release() == 0);
    }
    return nullptr;
}

void XSceneMaker::ReleaseSpareCubes() {
    for (IDirect3DRMMesh*& mesh : spareCubes)
        if (mesh) VANTREL_ASSERT(ReleaseAndClear(mesh) == 0);
    spareCubes.clear();
    nextSpare = 0;
}

// Does nothing for a point without a record. The list of users is copied because RemoveFeature
// erases from the record's own list, and a later notice for a feature removed here finds no record
// and has no effect.
void XSceneMaker::RemovePoint(ObjectPoint* op, IDirect3DRMFrame* frame) {
    ScenePointAssoc* opa = points.getValueAtKey(op);
    if (!opa) return;
    // The features go first: the notices of a removal may come in any order.
    const std::vector<Feature*> users = opa->features;
    for (Feature* f : users) RemoveFeature(f, frame);
    DropVisual(opa->d3drmObj, frame);
    // Taking the record out of the map does not destroy it, so it is deleted separately.
    VANTREL_ASSERT(points.removeKey(op) == opa);
    delete opa;
}

// --- texture images

namespace {

// The smallest power of two not below n: 600 gives 1024, 512 stays 512, and 1 or less gives 1.
int PowerOfTwo(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// A texture image is sound when its header is a power-of-two binary PPM
// with all its pixels and it is newer than the photograph it was made from.
bool SoundTexture(const std::string& texture, const std::string& source) {
    std::error_code ec;
    if (!IsFile(texture)) return false;
    const auto madeAt = fs::last_write_time(texture, ec);
    if (ec) return false;
    const auto sourceAt = fs::last_write_time(source, ec);
    // Equal times pass, since a texture may be written within the same clock tick as its
    // photograph.
    if (ec || madeAt < sourceAt) return false;
    std::FILE* f = std::fopen(texture.c_str(), "rb");
    if (!f) return false;
    int w = 0, h = 0, most = 0;
    const bool header = std::fscanf(f, "P6 %d %d %d", &w, &h, &most) == 3;
    std::fclose(f);
    const auto size = fs::file_size(texture, ec);
    return header && !ec && w > 0 && h > 0 && PowerOfTwo(w) == w && PowerOfTwo(h) == h &&
           size >= static_cast<std::uintmax_t>(w) * static_cast<std::uintmax_t>(h) * 3;
}

}  // namespace

// The whole file name, extension included, so that two photographs that
// differ only there never share a texture.
std::string XSceneMaker::TextureFileOf(const Photograph* photo) {
    return photo->GetFileName().str() + "_3dv.ppm";
}

// A path, size or time that cannot be read falls back to the plain name or to 0, so a name is
// formed for a missing photograph too.
std::string XSceneMaker::TempTextureFileOf(const Photograph* photo) {
    // The temporary folder is shared by photographs of every folder: the
    // name carries a hash of the photograph's whole path, byte size and
    // modification time, so that two photographs named alike never share a
    // texture, nor does a photograph replaced by another of its name.
    const std::string source = photo->GetFileName().str();
    std::error_code ec;
    std::string key = fs::absolute(source, ec).lexically_normal().string();
    if (ec) key = source;
    const auto size = fs::file_size(source, ec);
    // The line breaks keep the parts apart: without them, a path ending in 1 with size 23 and the
    // same path ending in 12 with size 3 would give the same key.
    key += '\n' + std::to_string(ec ? 0 : size);
    const auto time = fs::last_write_time(source, ec);
    key += '\n' + std::to_string(ec ? 0 : time.time_since_epoch().count());
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
    // Sixteen hexadecimal digits and the terminating zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    const std::string file = fs::path(source).filename().string() + "_" + hex + "_3dv.ppm";
    return (fs::temp_directory_path(ec) / file).string();
}

// Returns a texture image of the whole photograph, reusing a sound one and making it otherwise. A
// made flag of 1 tells the caller that a texture loaded earlier from this photograph is out of
// date. After a normal return the photograph has the factors that turn its pixels into texture
// coordinates.
std::string XSceneMaker::GetTexturePath(Photograph* photo, int* made) {
    VANTREL_ASSERT(photo && photo->isA(PhotographCls));
    if (made) *made = 0;
    const std::string source = photo->GetFileName().str();
    Point2DDouble factors;
    photo->GetTextureFactors(factors);
    // Without factors an existing image is of no use, because its mapping would be unknown; it is
    // made again, which also sets them.
    const bool factorsSet = factors.x() != 0 || factors.y() != 0;
    std::string name = TextureFileOf(photo);
    const std::string inTemp = TempTextureFileOf(photo);
    for (const std::string& place : {name, inTemp})
        if (factorsSet && SoundTexture(place, source)) return place;

    Image image(VString(source.c_str()), 0);
    int pw = 0, ph = 0;
    photo->GetImageSize(pw, ph);
    // A PhotoCD photograph is textured at the resolution it was measured in.
    if (pw > 0 && ph > 0) image.SetPhotoCDResolution(pw, ph);
    if (image.GetHandle() < 0)
        AfxThrowFileException(CFileException::fileNotFound, -1, source.c_str());
    int w = 0, h = 0;
    image.GetSize(w, h);
    // Within the budget the picture keeps its size and lies in the top left of a power-of-two
    // image: 300 by 200 sits in 512 by 256, which takes 393216 bytes. The default budget is 512 *
    // 1024 = 524288 bytes.
    int tw = PowerOfTwo(w), th = PowerOfTwo(h);
    const int kb = std::max(1, Preferences::Global().GetInt("MaxTexture(KB)", 512, kSection));
    const double budget = kb * 1024.0;
    if (double(tw) * th * 3 > budget) {
        // Both sides are halved together until the three bytes per pixel fit. A 3000 by 2000
        // picture starts at 4096 by 2048 and passes 2048 by 1024 and 1024 by 512 before 512 by 256
        // fits. The picture is then resized to fill the image completely.
        while (double(tw) * th * 3 > budget && (tw > 1 || th > 1)) {
            tw = std::max(1, tw / 2);
            th = std::max(1, th / 2);
        }
        image.Resize(tw, th);
    }
    // Read again because the resize may have changed the size, and both the write and the factors
    // need the present one.
    image.GetSize(w, h);
    // Written under a temporary name and renamed: a cut-short write never
    // passes for a texture.
    std::string written;
    // The photograph's own folder comes first. If writing or renaming fails there, for instance in
    // a read-only folder, the temporary folder is tried.
    for (const std::string& place : {name, inTemp}) {
        const std::string temp = place + ".part";
        try {
            image.WritePPM(VPathString(temp.c_str()), 0, 0, w, h, tw, th);
        } catch (const CException&) {
            std::remove(temp.c_str());
            continue;
        }
        std::error_code ec;
        fs::rename(temp, place, ec);
        if (!ec) {
            written = place;
            break;
        }
        std::remove(temp.c_str());
    }
    if (written.empty()) {
        ShowStringMessage(1064);
        throw CFileException(CFileException::accessDenied);
    }
    if (pw <= 0 || ph <= 0) {
        pw = w;
        ph = h;
    }
    // A factor is the used share of the image divided by the photograph's size. At 300 pixels in a
    // 512 image it is 300 / (300 * 512) = 1/512; after a resize of 3000 pixels to 512 it is 512 /
    // (3000 * 512) = 1/3000, so the right edge maps to 1.
    photo->SetTextureFactors(
        Point2DDouble(double(w) / (double(pw) * tw), double(h) / (double(ph) * th)));
    if (made) *made = 1;
    return written;
}

// Puts the number between the stem and the extension: models/house.x with number 3 and ppm gives
// models/house3.ppm. Dots in folder names are left alone because only the part after the last
// slash is cut, and a name that merely begins with a dot is kept whole.
std::string XSceneMaker::ExportTexturePath(const std::string& modelPath, int number,
                                           const std::string& extension) {
    const std::size_t slash = modelPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : modelPath.substr(0, slash + 1);
    std::string stem = slash == std::string::npos ? modelPath : modelPath.substr(slash + 1);
    if (const auto dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0)
        stem.erase(dot);
    return folder + stem + std::to_string(number) + "." + extension;
}

// Writes the part of a photograph that its faces need and stores the mapping for it. Returns the
// name by which the mesh file is to refer to the image, or an empty string when nothing was
// written. The file actually written may be another one, given in writtenTo.
std::string XSceneMaker::WriteExportTexture(Photograph* photo, const std::string& exportPath,
                                            const Extents& extents, double quality,
                                            std::string* writtenTo) {
    VANTREL_ASSERT(photo && photo->isA(PhotographCls));
    const std::string path =
        ExportTexturePath(exportPath, static_cast<int>(photo->GetNumber()), "ppm");
    Image image(photo->GetFileName(), 0);
    double q = quality;
    int pw = 0, ph = 0;
    photo->GetImageSize(pw, ph);
    // From here on q, not quality, is the scale between photograph pixels and the image. The
    // resize, the crop and the mapping must use the same value.
    image.SelectPhotoCDPage(pw, ph, q);
    if (image.GetHandle() < 0)
        AfxThrowFileException(CFileException::fileNotFound, -1, photo->GetFileName().gs());
    int w = 0, h = 0;
    image.GetSize(w, h);
    if (q != 1.0) {
        w = static_cast<int>(std::floor(w * q + 0.5));
        h = static_cast<int>(std::floor(h * q + 0.5));
        // A side that rounds to nothing leaves no image: 3 pixels at 0.1 give floor(0.8) = 0.
        if (w < 1 || h < 1) return {};
        image.Resize(w, h);
    }
    TextureMapping::Crop crop;
    // With corners from x = 100 to 300, a q of 0.5 and an image wide enough, the box is 50 to 150,
    // widened to 45 to 155, so the crop is 111 wide in a texture of 128. The mapping's origin is
    // 45 / 0.5 = 90, and corner 100 maps to 10 * 0.5 / 128 = 5/128, just inside the border.
    if (!TextureMapping::CropOf(extents, q, 5.0, w, h, crop)) return {};
    const int tw = PowerOfTwo(crop.width), th = PowerOfTwo(crop.height);
    // The hook can redirect the file, for instance to a temporary place, or refuse it with an
    // empty name. The name returned to the caller stays the unredirected one.
    const std::string file = exportFileFor ? exportFileFor(path) : path;
    if (file.empty()) return {};
    image.WritePPM(VPathString(file.c_str()), crop.x, crop.y, crop.width, crop.height, tw, th);
    // A mapping from an earlier export of the photograph is removed first, as the put below must
    // find the key free. Deleting null is harmless when there was none.
    delete pixelToTexturesNormalizedSpace.removeKey(photo);
    VANTREL_ASSERT(pixelToTexturesNormalizedSpace.atKeyPut(
        photo, new TextureMapping(TextureMapping::OfCrop(crop, q, tw, th))));
    if (writtenTo) *writtenTo = file;
    return path;
}

// Must run before any face of an export is built: BuildFace then only looks up textures and
// mappings and loads nothing itself. One image per photograph covers its faces of all materials,
// so the corners are gathered over all of them first.
void XSceneMaker::LoadExportTextures(const PhotoGroups& groups) {
    for (const auto& [photo, byMaterial] : groups) {
        // Corners that are neither marked nor seen on the photograph leave
        // their faces untextured.
        Extents corners;
        for (const auto& [mat, faces] : *byMaterial)
            for (Feature* f : *faces) {
                VANTREL_ASSERT(f->isA(SurfaceElementCls));
                for (int i = 0; i < 3; ++i) {
                    Point2DDouble pixel;
                    if (f->GetObjectPoint(i)->BestProjectionOnto(photo, pixel)) corners.Add(pixel);
                }
            }
        if (corners.IsEmpty()) continue;
        std::string file;
        const std::string path =
            WriteExportTexture(photo, exportPath, corners, textureQuality, &file);
        // Without an image the photograph gets no texture here and its faces are still drawn, in
        // the colour of their material.
        if (path.empty()) continue;
        Progress wait(40, 1, 1);
        IDirect3DRMTexture* texture = nullptr;
        CHECK_D3D(lpD3DRM->LoadTexture(file, &texture));
        // The mesh file names the texture image by its place beside it.
        texture->SetName(path);
        // The map owns the reference from LoadTexture, so an earlier texture of the photograph is
        // released when it is replaced.
        if (IDirect3DRMTexture* old = textures.removeKey(photo)) old->Release();
        VANTREL_ASSERT(textures.atKeyPut(photo, texture));
        wait.Step(1);
    }
}

// --- stations

std::string XSceneMaker::SymbolFile() {
    // The places are tried in order: the folder from the preferences, the environment variable,
    // then the folder fixed at compile time.
    const std::string folder = Preferences::Global().GetString("path", "", "General").str();
    std::vector<std::string> places;
    if (!folder.empty()) places.push_back((fs::path(folder) / kSymbolFile).string());
    if (const char* data = std::getenv("VANTREL_DATA_PATH"); data && *data)
        places.push_back((fs::path(data) / kSymbolFile).string());
    if (*VANTREL_DATA_DIR) places.push_back((fs::path(VANTREL_DATA_DIR) / kSymbolFile).string());
    for (const std::string& place : places)
        if (IsFile(place)) return place;
    // When no place has the file, the first one is returned, so that the warning in AddStation can
    // name where it was expected.
    return places.empty() ? std::string(kSymbolFile) : places.front();
}

// The parent frame and the map each hold a reference to the symbol's frame, and both are given up.
// A station without a symbol is left as it is.
void XSceneMaker::RemoveStation(CameraStation* station, IDirect3DRMFrame* frame) {
    IDirect3DRMFrame* old = cameras.removeKey(station);
    if (!old) return;
    CHECK_D3D(frame->DeleteChild(old));
    old->Release();
}

// Also serves to update a station, by replacing its symbol, or taking it away when the station is
// no longer to be shown.
void XSceneMaker::AddStation(CameraStation* station, IDirect3DRMFrame* frame) {
    // A photograph taken out of the project takes its station's symbol
    // along, though an undo record still holds it.
    Photograph* photo = station->GetPhotograph();
    if (!showStations || !station->IsOriented() || !photo ||
        (project && project->GetPhotoCollection() &&
         project->GetPhotoCollection()->GetPhotographs()->indexOfSame(photo) < 0)) {
        RemoveStation(station, frame);
        return;
    }
    // A build loads the symbol once and shares it among the stations.
    IDirect3DRMMeshBuilder* builder = building ? buildSymbol : nullptr;
    const std::string file = builder ? std::string() : SymbolFile();
    if (!builder && !IsFile(file)) {
        if (!warnedSymbol)
            ShowWarning(
                "%s", TextFileWriter::Format(win32::loadString(886).c_str(), file.c_str()).c_str());
        warnedSymbol = 1;
        return;
    }
    // The old symbol goes before the conversion, so a station that the transform cannot convert
    // does not stay at its former place.
    RemoveStation(station, frame);

    // One owner for the converted copy of the station, whatever happens.
    std::unique_ptr<CameraStation> converted;
    CameraStation* pose = station;
    if (useAffine && affine) {
        AffineStation astn(*affine);
        CameraStation* copy = nullptr;
        if (!astn.ConvertStation(station, copy)) {
            if (!warnedAffine)
                ShowWarning(
                    "Some objects cannot be converted by the scale/rotation result and "
                    "are not shown.");
            warnedAffine = 1;
            return;
        }
        converted.reset(copy);
        pose = copy;
    }

    if (builder) {
        // Takes a reference for this call, so that the Release after AddVisual balances both for
        // the shared symbol and for one just loaded.
        builder->AddRef();
    } else {
        CHECK_D3D(lpD3DRM->CreateMeshBuilder(&builder));
        if (const HRESULT loaded = builder->Load(file, D3DRMLOAD_FROMFILE); loaded != D3DRM_OK) {
            builder->Release();
            CHECK_D3D(loaded);
        }
        CHECK_D3D(builder->SetQuality(kPhong));
        if (building) {
            // The second reference belongs to buildSymbol and is released when the build ends.
            builder->AddRef();
            buildSymbol = builder;
        }
    }
    D3DRMBOX box;
    builder->GetBox(&box);
    const double dx = box.max.x - box.min.x, dy = box.max.y - box.min.y, dz = box.max.z - box.min.z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(d > 0)) {
        // A symbol without extent cannot be sized: leave it out.
        builder->Release();
        return;
    }

    IDirect3DRMFrame* symbol = nullptr;
    CHECK_D3D(lpD3DRM->CreateFrame(frame, &symbol));
    VANTREL_ASSERT(cameras.atKeyPut(station, symbol));
    CHECK_D3D(symbol->AddVisual(builder));
    builder->Release();

    // Scales the symbol's diagonal to the wanted size: a symbol 2 units across and a size of 15
    // give 7.5. The same factor on all axes keeps its shape.
    const float c = static_cast<float>(GetSize(2) / d);
    // The order matters: scale, a quarter turn back about x, the station's rotation, and the
    // position last. If the position came earlier, the later steps would scale or turn it as well.
    CHECK_D3D(symbol->AddScale(D3DRMCOMBINE_REPLACE, c, c, c));
    CHECK_D3D(symbol->AddRotation(D3DRMCOMBINE_AFTER, 1, 0, 0, -1.5707964f));
    const MatrixDouble& r = pose->GetRotationMatrix();
    // The rotation seen through the mirrored z axis. Entries with exactly one index 3 change sign;
    // entry (3, 3) is mirrored twice and keeps its own.
    D3DRMMATRIX4D m = {{float(r(1, 1)), float(r(1, 2)), float(-r(1, 3)), 0},
                       {float(r(2, 1)), float(r(2, 2)), float(-r(2, 3)), 0},
                       {float(-r(3, 1)), float(-r(3, 2)), float(r(3, 3)), 0},
                       {0, 0, 0, 1}};
    CHECK_D3D(symbol->AddTransform(D3DRMCOMBINE_AFTER, m));
    const Point3DRandom at = pose->GetPosition();
    Point3DDouble p(at.x().Value(), at.y().Value(), at.z().Value());
    // The same scale and mirror as in ToScene. The transform is not applied here because pose is
    // already the converted copy.
    p *= sizeScale;
    CHECK_D3D(
        symbol->AddTranslation(D3DRMCOMBINE_AFTER, float(p.x()), float(p.y()), float(-p.z())));
}

// --- features

bool XSceneMaker::IsSmooth(Feature* feat) {
    // A feature without an object name follows the default one.
    ObjectName* name = feat->GetObjectName(0);
    return (name ? name : &defaultObjectName)->IsSmooth() != 0;
}

// Keeps the links between a feature and its points the same on both sides, and refreshes the
// corner normals a smooth face shares in. It must run before the feature's mesh is built, since
// BuildFace reads the linked records and their normals.
void XSceneMaker::UpdateAssociations(Feature* feat, SceneFeatureAssoc* fa,
                                     IDirect3DRMFrame* frame) {
    const bool face = feat->isA(SurfaceElementCls);
    const bool smooth = face && IsSmooth(feat);
    // A face that was smooth when its corners' normals were last found has
    // its share in them to give back, also when it is flat now.
    const bool shared = smooth || fa->smoothFace;
    // A cylinder is linked to no point, so AddPoint does not rebuild it.
    const int wanted = feat->isA(LineCls) ? 2 : face ? 3 : 0;
    // Unchanged means the same points in the same order. A face with a repeated corner has fewer
    // records than wanted and is linked anew each time.
    bool current = static_cast<int>(fa->points.size()) == wanted;
    for (int i = 0; current && i < wanted; ++i)
        current = fa->points[static_cast<std::size_t>(i)]->point == feat->GetObjectPoint(i);
    if (current) {
        // Even with the same corners their positions may have changed, so the normals are found
        // again. The feature itself is named as the exception because AddFeature builds it right
        // after this.
        if (shared)
            for (ScenePointAssoc* pa : std::vector<ScenePointAssoc*>(fa->points))
                UpdatePointNormal(pa, frame, feat);
        return;
    }
    for (ScenePointAssoc* pa : std::vector<ScenePointAssoc*>(fa->points)) {
        auto it = std::find(pa->features.begin(), pa->features.end(), feat);
        VANTREL_ASSERT(it != pa->features.end());
        // Unlinked before the normal is found again, so that the old corner no longer counts this
        // face.
        pa->features.erase(it);
        if (shared) UpdatePointNormal(pa, frame, feat);
    }
    fa->points.clear();
    for (int i = 0; i < wanted; ++i) {
        ScenePointAssoc* pa = points.getValueAtKey(feat->GetObjectPoint(i));
        // Holds because a build adds the points before the features; later callers must likewise
        // add a point before a feature that uses it.
        VANTREL_ASSERT(pa);
        // A repeated corner is linked once on each side. The short list then makes BuildFace
        // reject the face.
        if (std::find(pa->features.begin(), pa->features.end(), feat) == pa->features.end())
            pa->features.push_back(feat);
        if (std::find(fa->points.begin(), fa->points.end(), pa) == fa->points.end())
            fa->points.push_back(pa);
    }
    if (smooth)
        for (ScenePointAssoc* pa : std::vector<ScenePointAssoc*>(fa->points))
            UpdatePointNormal(pa, frame, feat);
}

// Builds or rebuilds the visual of one feature. A kind that is switched off returns before a
// record is made, so hidden faces added this way take no part in smoothing either.
void XSceneMaker::AddFeature(Feature* feat, IDirect3DRMFrame* frame) {
    const bool line = feat->isA(LineCls);
    const bool face = feat->isA(SurfaceElementCls);
    const bool cylinder = feat->isA(CylinderCls);
    VANTREL_ASSERT(line || face || cylinder);
    if (line && !(static_cast<Line*>(feat)->GetKind() == 0 ? showLines : showCurves)) return;
    if (face && !showSurfaces) return;
    if (cylinder && !showCylinders) return;
    VANTREL_ASSERT(!line || feat->Count() == 2);
    VANTREL_ASSERT(!face || feat->Count() == 3);

    SceneFeatureAssoc* fa =
        features.getValueOrPut(feat, [feat] { return new SceneFeatureAssoc(feat); });
    UpdateAssociations(feat, fa, frame);
    // Set only after UpdateAssociations, which needs the earlier value to take back the share of a
    // face that has turned flat.
    fa->smoothFace = face && IsSmooth(feat);

    bool built = false;
    const long group = face ? BuildFace(feat, fa, frame, built) : BuildTube(feat, fa, frame, built);
    // Covers the early returns of both builders, which leave the former mesh in place. The record
    // and its links stay, so the feature appears again when a point's change makes it buildable.
    if (!built) {
        DropVisual(fa->d3drmObj, frame);
        return;
    }
    // A material made a photo texture or colour after it was given to a line
    // or cylinder shows its own diffuse colour there.
    Material* mat = feat->GetMaterial() ? feat->GetMaterial() : &defaultMaterial;
    ApplyMaterial(fa->d3drmObj, group, mat, feat);
}

// Builds a closed tube from two rings of points around the ends of a line or cylinder. The
// outline's points are used as they come, without ToScene, so the outline has to apply transform,
// scale and mirror itself.
long XSceneMaker::BuildTube(Feature* feat, SceneFeatureAssoc* fa, IDirect3DRMFrame* frame,
                            bool& built) {
    const bool cylinder = feat->isA(CylinderCls);
    const bool thin = !cylinder || cylindersAsLines;
    const int sides =
        thin ? (building ? buildLineSides : TubeSides("LineMeshNumFaces", 24, export_))
             : (building ? buildCylinderSides : TubeSides("CylinderMeshNumFaces", 80, export_));
    // The radius is given in project units, since the outline receives sizeScale as well. A line
    // size of 2.5 at a scale of 2 gives 2.5 / (4 * 2) = 0.3125.
    const double r = GetSize(1) / (4.0 * sizeScale);
    BasicAffine* transform = useAffine ? affine : nullptr;
    OwningOrdCollect* startsRaw = nullptr;
    OwningOrdCollect* endsRaw = nullptr;
    Point3DDouble centres[2];
    const bool outlined =
        cylinder ? static_cast<Cylinder*>(feat)->GetOutline(sides, &startsRaw, &endsRaw, centres, r,
                                                            transform, sizeScale, 1,
                                                            cylindersAsLines) != 0
                 : static_cast<Line*>(feat)->GetOutline(sides, &startsRaw, &endsRaw, centres, r,
                                                        transform, sizeScale, 1);
    // Both lists are owned from here on, also when the outline failed and filled only one of them.
    std::unique_ptr<OwningOrdCollect> starts(startsRaw), ends(endsRaw);
    if (!outlined || !starts || !ends) return 0;
    const unsigned c = static_cast<unsigned>(starts->count());
    VANTREL_ASSERT(c > 1 && c == static_cast<unsigned>(ends->count()));

    DropVisual(fa->d3drmObj, frame);
    IDirect3DRMMesh* mesh = nullptr;
    CHECK_D3D(lpD3DRM->CreateMesh(&mesh));
    // With c points to a ring, vertices 0 to c-1 and c to 2c-1 are the start and end of the wall,
    // 2c to 3c-1 and 3c to 4c-1 the same rings for the caps, and 4c and 4c+1 the cap centres. The
    // rings are stored twice so that wall and caps have vertices, and so normals, of their own.
    std::vector<unsigned> f;
    f.reserve(12 * c);
    for (unsigned k = 0; k < c; ++k) {
        // The last side closes the ring. For c = 4 and k = 3, n is 0 and the triangles are 3 0 7
        // and 7 0 4 on the wall, 11 16 8 and 12 17 15 on the caps.
        const unsigned n = k + 1 < c ? k + 1 : 0;
        f.insert(f.end(), {k, n, k + c, k + c, n, n + c, 2 * c + k, 4 * c, 2 * c + n, 3 * c + n,
                           4 * c + 1, 3 * c + k});
    }
    D3DRMGROUPINDEX group = 0;
    // From here a failure is only remembered in hr and the later steps are skipped, so that the
    // mesh and the builder are released in one place before the result is checked.
    HRESULT hr = mesh->AddGroup(4 * c + 2, 4 * c, 3, f.data(), &group);
    std::vector<D3DRMVERTEX> v(4 * c + 2);
    const D3DCOLOR white = D3DRMCreateColorRGB(1.0f, 1.0f, 1.0f);
    auto at = [](VObject* o) {
        auto* p = static_cast<Point3DDouble*>(o);
        return Vec(p->x(), p->y(), p->z());
    };
    for (unsigned k = 0; k < c; ++k) {
        v[k].position = v[2 * c + k].position = at(starts->idAt(static_cast<int>(k)));
        v[c + k].position = v[3 * c + k].position = at(ends->idAt(static_cast<int>(k)));
    }
    v[4 * c].position = Vec(centres[0].x(), centres[0].y(), centres[0].z());
    v[4 * c + 1].position = Vec(centres[1].x(), centres[1].y(), centres[1].z());
    for (D3DRMVERTEX& vx : v) vx.color = white;
    if (hr == D3DRM_OK) hr = mesh->SetVertices(group, 0, 4 * c + 2, v.data());

    // The normals come from a builder, which makes the mesh that is shown.
    IDirect3DRMMeshBuilder* builder = nullptr;
    if (hr == D3DRM_OK) hr = lpD3DRM->CreateMeshBuilder(&builder);
    if (hr == D3DRM_OK) hr = builder->AddMesh(mesh);
    // The first mesh only fed the builder, which must not keep a reference to it.
    VANTREL_ASSERT(mesh->Release() == 0);
    if (hr == D3DRM_OK) hr = builder->GenerateNormals();
    if (hr == D3DRM_OK) hr = builder->CreateMesh(&fa->d3drmObj);
    if (hr == D3DRM_OK) hr = frame->AddVisual(fa->d3drmObj);
    if (builder) VANTREL_ASSERT(builder->Release() == 0);
    if (hr != D3DRM_OK) {
        ReleaseAndClear(fa->d3drmObj);
        CHECK_D3D(hr);
    }
    fa->d3drmObj->SetAppData(reinterpret_cast<std::uintptr_t>(feat));
    built = true;
    // The group is 0 on failure too; the caller has to go by built, not by this value.
    return 0;
}

// Builds the single triangle of a face with its winding, texture coordinates and normals. The
// returns before DropVisual leave built false, and AddFeature then removes the old mesh.
long XSceneMaker::BuildFace(Feature* feat, SceneFeatureAssoc* fa, IDirect3DRMFrame* frame,
                            bool& built) {
    if (!feat->AllPointsHaveApproximation()) return 0;
    Point3DDouble c[3];
    for (int i = 0; i < 3; ++i) {
        Point3DRandom a;
        if (!feat->GetObjectPoint(i)->GetApproximation(a)) return 0;
        c[i] = Point3DDouble(a.x().Value(), a.y().Value(), a.z().Value());
        if (!ToScene(c[i])) return 0;
    }
    // A corner given twice makes no triangle.
    if (fa->points.size() != 3 || fa->points[0] == fa->points[1] ||
        fa->points[1] == fa->points[2] || fa->points[0] == fa->points[2])
        return 0;

    // Mirroring z reverses the turn of the corners, so normally two are swapped. Corners (0,0,0),
    // (1,0,0), (0,1,0) face +z in the project; taken as 0, 2, 1 their normal is (0,0,-1), which is
    // the same side in the mirrored scene. A face turned away from its best photograph keeps its
    // order, so that its front is the side photographed.
    Photograph* best = project->GetPhotoCollection()->BestPhotoForFace(feat);
    const int order[2][3] = {{0, 1, 2}, {0, 2, 1}};
    const int* o = order[best && static_cast<SurfaceElement*>(feat)->FacesPhoto(best) == 0 ? 0 : 1];

    DropVisual(fa->d3drmObj, frame);
    CHECK_D3D(lpD3DRM->CreateMesh(&fa->d3drmObj));
    if (const HRESULT added = frame->AddVisual(fa->d3drmObj); added != D3DRM_OK) {
        VANTREL_ASSERT(fa->d3drmObj->Release() == 0);
        fa->d3drmObj = nullptr;
        CHECK_D3D(added);
    }
    fa->d3drmObj->SetAppData(reinterpret_cast<std::uintptr_t>(feat));
    // A photo-textured face shows its best photograph where every corner can
    // be found on it.
    Material* own = feat->GetMaterial();
    double uv[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    IDirect3DRMTexture* texture = nullptr;
    // The face's own material is asked, not the default, so a face without one is not textured.
    if (own && own->GetDiffuseType() == Material::PhotoTexture && showTextures && best) {
        // A viewer shows the whole photograph, by its factors; an export a
        // crop of it loaded before any face, by its mapping.
        const TextureMapping* mapping = nullptr;
        Point2DDouble factors;
        if (!export_) {
            int made = 0;
            const std::string path = GetTexturePath(best, &made);
            texture = textures.getValueAtKey(best);
            // An image made again is of another picture or another size
            // (the photograph's file changed, or a new photograph took a
            // deleted one's place): the texture loaded before is not its.
            if (texture && made) {
                textures.removeKey(best);
                texture->Release();
                texture = nullptr;
            }
            if (!texture) {
                Progress wait(40, 1, 1);
                CHECK_D3D(lpD3DRM->LoadTexture(path, &texture));
                VANTREL_ASSERT(textures.atKeyPut(best, texture));
                wait.Step(1);
            }
            // Read after GetTexturePath, which may only just have set the factors.
            best->GetTextureFactors(factors);
        } else {
            // A photograph whose crop was not written has no mapping, and its faces then stay
            // plain.
            mapping = pixelToTexturesNormalizedSpace.getValueAtKey(best);
            texture = mapping ? textures.getValueAtKey(best) : nullptr;
        }
        for (int k = 0; k < 3 && texture; ++k) {
            Point2DDouble at;
            if (!feat->GetObjectPoint(k)->BestProjectionOnto(best, at)) texture = nullptr;
            const Point2DDouble t = mapping
                                        ? mapping->Map(at)
                                        : Point2DDouble(at.x() * factors.x(), at.y() * factors.y());
            uv[k][0] = t.x();
            uv[k][1] = t.y();
        }
        // A texture is used for all three corners or not at all, so coordinates already found for
        // earlier corners are cleared.
        if (!texture) uv[0][0] = uv[0][1] = uv[1][0] = uv[1][1] = uv[2][0] = uv[2][1] = 0;
    }
    const unsigned faceData[3] = {0, 1, 2};
    D3DRMGROUPINDEX group = 0;
    CHECK_D3D(fa->d3drmObj->AddGroup(3, 1, 3, faceData, &group));

    D3DRMVERTEX v[3];
    const D3DCOLOR white = D3DRMCreateColorRGB(1.0f, 1.0f, 1.0f);
    for (int k = 0; k < 3; ++k) {
        // Position, texture coordinates and stored normal are all taken through the same order, so
        // each vertex keeps the values of its own corner.
        v[k].position = Vec(c[o[k]].x(), c[o[k]].y(), c[o[k]].z());
        v[k].tu = static_cast<D3DVALUE>(uv[o[k]][0]);
        v[k].tv = static_cast<D3DVALUE>(uv[o[k]][1]);
        v[k].color = white;
    }
    // Computed from the ordered vertices, so the flat normal agrees with the winding chosen above.
    Point3DDouble a(v[0].position.x, v[0].position.y, v[0].position.z);
    Point3DDouble b(v[1].position.x, v[1].position.y, v[1].position.z);
    Point3DDouble cc(v[2].position.x, v[2].position.y, v[2].position.z);
    Point3DDouble n = (b - a).cross(cc - a);
    const double length = std::sqrt(n.x() * n.x() + n.y() * n.y() + n.z() * n.z());
    // A triangle with its corners in a line has no direction. The x axis stands in and avoids a
    // division by almost zero.
    const D3DVECTOR flat =
        length < 1e-10 ? D3DVECTOR{1, 0, 0} : Vec(n.x() / length, n.y() / length, n.z() / length);
    const bool smooth = IsSmooth(feat);
    for (int k = 0; k < 3; ++k) {
        const D3DVECTOR& stored = fa->points[static_cast<std::size_t>(o[k])]->normal;
        // A point whose normal was never found shades as the face.
        const bool none = stored.x == 0 && stored.y == 0 && stored.z == 0;
        v[k].normal = smooth && !none ? stored : flat;
    }
    if (texture) CHECK_D3D(fa->d3drmObj->SetGroupTexture(group, texture));
    CHECK_D3D(fa->d3drmObj->SetVertices(group, 0, 3, v));
    built = true;
    return group;
}

// Finds the normal of a point as the mean direction of the smooth faces around it and, if it
// changed, rebuilds those faces except the one the caller is handling. Rebuilding goes through
// AddFeature, which leads back here, so nested calls return at once; otherwise neighbours would go
// on rebuilding each other.
void XSceneMaker::UpdatePointNormal(ScenePointAssoc* opa, IDirect3DRMFrame* frame,
                                    Feature* except) {
    if (inNormalUpdate) return;
    inNormalUpdate = 1;
    struct Leave {
        int& flag;
        // Clears the flag on an exception too; left set, it would block all later normal updates.
        ~Leave() { flag = 0; }
    } leave{inNormalUpdate};

    double sum[3] = {0, 0, 0};
    for (Feature* f : opa->features) {
        if (!f->isA(SurfaceElementCls) || !IsSmooth(f) || !f->AllPointsHaveApproximation())
            continue;
        Point3DDouble c[3];
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            Point3DRandom a;
            ok = f->GetObjectPoint(i)->GetApproximation(a);
            c[i] = Point3DDouble(a.x().Value(), a.y().Value(), a.z().Value());
            ok = ok && ToScene(c[i]);
        }
        if (!ok) continue;
        Photograph* best = project->GetPhotoCollection()->BestPhotoForFace(f);
        // The same choice of winding as in BuildFace. If the two differed, smooth shading would be
        // lit from the wrong side.
        const bool asIs = best && static_cast<SurfaceElement*>(f)->FacesPhoto(best) == 0;
        Point3DDouble n =
            asIs ? (c[1] - c[0]).cross(c[2] - c[0]) : (c[2] - c[0]).cross(c[1] - c[0]);
        const double length = std::sqrt(n.x() * n.x() + n.y() * n.y() + n.z() * n.z());
        if (length < 1e-10) {
            sum[0] += 1.0;  // a degenerate face counts as facing along x
            continue;
        }
        // Unit normals are added, so a large face counts no more than a small one. Faces towards
        // (0,0,-1) and (1,0,0) give the sum (1,0,-1) and the normal (0.707, 0, -0.707).
        sum[0] += n.x() / length;
        sum[1] += n.y() / length;
        sum[2] += n.z() / length;
    }
    const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    // A zero sum keeps no normal: the faces then shade flat.
    const D3DVECTOR normal = length < 1e-10
                                 ? D3DVECTOR{0, 0, 0}
                                 : Vec(sum[0] / length, sum[1] / length, sum[2] / length);
    // Unchanged corners give exactly the same numbers again, so a plain comparison is enough to
    // spare the neighbours a rebuild.
    const bool changed =
        normal.x != opa->normal.x || normal.y != opa->normal.y || normal.z != opa->normal.z;
    opa->normal = normal;
    if (!changed) return;
    // Walks a copy because AddFeature may relink a feature and so change this list.
    for (Feature* f : std::vector<Feature*>(opa->features))
        if (f != except && f->isA(SurfaceElementCls) && IsSmooth(f)) AddFeature(f, frame);
}

// Undoes what AddFeature made: the mesh, the links and the record. A feature without a record is
// ignored.
void XSceneMaker::RemoveFeature(Feature* feat, IDirect3DRMFrame* frame) {
    SceneFeatureAssoc* fa = features.getValueAtKey(feat);
    if (!fa) return;
    DropVisual(fa->d3drmObj, frame);
    const bool smooth = fa->smoothFace;
    for (ScenePointAssoc* pa : fa->points) {
        auto it = std::find(pa->features.begin(), pa->features.end(), feat);
        VANTREL_ASSERT(it != pa->features.end());
        pa->features.erase(it);
        // The link is erased first, so the normal is found without this face. The loop can walk
        // the record's own list because the update leaves this feature out and rebuilds only
        // others.
        if (smooth) UpdatePointNormal(pa, frame, feat);
    }
    VANTREL_ASSERT(features.removeKey(feat) == fa);
    delete fa;
}

// --- the whole scene

void XSceneMaker::BuildScene(IDirect3DRMFrame* scene) {
    VANTREL_ASSERT(project);
    try {
        Build(scene);
    } catch (const CMemoryException&) {
        // A partial file is no export; a viewer shows what it has.
        if (export_) throw;
        ShowLowMemoryCorruption();
    }
}

// Builds into a frame without a parent that lives for this call only. Both paths release the
// builder and the frame, and neither may be held elsewhere by then. The maker's records keep their
// meshes, whose cubes the next build can reuse.
void XSceneMaker::SaveDirectX(const std::string& path) {
    IDirect3DRMFrame* scene = nullptr;
    CHECK_D3D(lpD3DRM->CreateFrame(nullptr, &scene));
    IDirect3DRMMeshBuilder* builder = nullptr;
    try {
        BuildScene(scene);
        CHECK_D3D(lpD3DRM->CreateMeshBuilder(&builder));
        CHECK_D3D(builder->AddFrame(scene));
        CHECK_D3D(builder->Save(path, D3DRMXOF_TEXT,
                                D3DRMXOFSAVE_NORMALS | D3DRMXOFSAVE_TEXTURECOORDINATES |
                                    D3DRMXOFSAVE_MATERIALS | D3DRMXOFSAVE_TEXTURENAMES));
    } catch (...) {
        if (builder) VANTREL_ASSERT(builder->Release() == 0);
        VANTREL_ASSERT(scene->Release() == 0);
        throw;
    }
    VANTREL_ASSERT(builder->Release() == 0);
    VANTREL_ASSERT(scene->Release() == 0);
}

// Only the exact word average selects shared corner normals; anything else gives faceted cubes.
bool XSceneMaker::AverageNormalsSetting() {
    return Preferences::Global().GetString(kPointNormalKey, "faceted", kSection).str() == "average";
}

// Rebuilds all records for the given frame. It does not take visuals of an earlier build out of
// that frame, so the frame must come without them.
void XSceneMaker::Build(IDirect3DRMFrame* scene) {
    // The settings of the visuals, read once for the whole build.
    buildAverageNormals = AverageNormalsSetting();
    buildShininessFactor = ShininessPower(1.0);
    buildLineSides = TubeSides("LineMeshNumFaces", 24, export_);
    buildCylinderSides = TubeSides("CylinderMeshNumFaces", 80, export_);
    // From here the helpers use the cached values instead of the preferences, so these have to be
    // set first. Done switches this off again however the build ends.
    building = 1;
    struct Done {
        XSceneMaker& maker;
        ~Done() {
            maker.building = 0;
            maker.buildCubeLook = {};
            maker.ReleaseSpareCubes();
            if (maker.buildSymbol) maker.buildSymbol->Release();
            maker.buildSymbol = nullptr;
        }
    } done{*this};
    ReadSizeSettings();
    warnedAffine = warnedSymbol = 0;
    // Has to come before points is reset, while the old records still hold their cubes. A cube is
    // reusable only if the former scene has already let go of it.
    KeepSpareCubes();
    buildCubeLook = {};
    // The textures are not among the maps emptied: images loaded earlier are used again, and
    // BuildFace replaces one that was made anew.
    points.Reset(25);
    cameras.Reset(25);
    features.Reset(25);
    materials.Reset(25);

    Progress outer(export_ ? 36 : 30, 1, 5);
    std::unique_ptr<VOrdCollect> all(project->AllObjectPoints());
    Extents extents;
    // Measured with the transform applied, as the points will be placed, so the scale fits the
    // converted object.
    if (all && all->count() > 0) extents = project->ComputeExtents(useAffine ? affine : nullptr);
    const Point3DDouble size = extents.Size();
    double largest = size.x();
    if (size.y() > largest) largest = size.y();
    if (size.z() > largest) largest = size.z();
    // Coinciding points or none: any scale will do.
    if (!(largest > 0)) largest = 1.0;
    // An export keeps the project's units and takes its real size as modelSize; a viewer fits the
    // object to a modelSize set beforehand. With a largest side of 20 and a viewer modelSize of
    // 100, sizeScale is 5 and a 0.5 percent cube has a half edge of 0.5, or 0.1 in project units.
    // The export gets the same from 20 / 200.
    if (export_) {
        sizeScale = 1.0;
        modelSize = largest;
    } else {
        sizeScale = modelSize / largest;
    }
    outer.Step(1);

    const int pointCount = all ? all->count() : 0;
    points.Reserve(pointCount);
    // A visual for every point and feature: the scene's lists grow once.
    scene->ReserveVisuals(
        static_cast<std::size_t>(pointCount) +
        static_cast<std::size_t>(project->GetFeatures() ? project->GetFeatures()->count() : 0));
    {
        // At least one step is announced, also for an empty project.
        Progress task(31, 1, std::max(pointCount, 1));
        for (int i = 0; i < pointCount; ++i) {
            AddPoint(static_cast<ObjectPoint*>(all->idAt(i)), scene);
            task.Step(i + 1);
        }
    }
    outer.Step(2);

    // Photo-textured faces come last, grouped by photograph and material.
    FeatureCollection* list = project->GetFeatures();
    const int featureCount = list ? list->count() : 0;
    std::vector<Feature*> untextured;
    PhotoGroups groups;
    {
        Progress task(34, 1, std::max(featureCount, 1));
        for (int i = 0; i < featureCount; ++i) {
            auto* f = static_cast<Feature*>(list->idAt(i));
            Material* mat = f->GetMaterial();
            if (f->isA(SurfaceElementCls) && mat &&
                mat->GetDiffuseType() == Material::PhotoTexture) {
                // A face that no photograph shows is drawn untextured.
                if (Photograph* best = project->GetPhotoCollection()->BestPhotoForFace(f))
                    groups.At(best).At(mat).push_back(f);
                else
                    untextured.push_back(f);
            } else {
                untextured.push_back(f);
            }
            task.Step(i + 1);
        }
    }
    outer.Step(3);

    // A viewer needs no such pass, because BuildFace makes and loads its textures one by one.
    if (groups.count() > 0 && showTextures && export_) LoadExportTextures(groups);

    {
        Progress task(32, 1, std::max(featureCount, 1));
        int step = 0;
        // A smooth face that joins changes the normals of its corners, so smooth neighbours added
        // before it are rebuilt along the way and the final normals do not depend on a later pass.
        for (Feature* f : untextured) {
            AddFeature(f, scene);
            task.Step(++step);
        }
        for (const auto& [photo, byMaterial] : groups)
            for (const auto& [mat, faces] : *byMaterial)
                for (Feature* f : *faces) {
                    AddFeature(f, scene);
                    task.Step(++step);
                }
    }
    outer.Step(4);

    CameraLayout* layout = project->GetCameraLayout();
    ChangableCollection* stations = layout ? layout->GetStations() : nullptr;
    // Stations need only the sizes and the scale found above. AddStation itself leaves out those
    // that are not oriented or have no photograph in the project.
    if (showStations && stations && stations->count() > 0) {
        Progress task(35, 1, stations->count());
        for (int i = 0; i < stations->count(); ++i) {
            AddStation(static_cast<CameraStation*>(stations->idAt(i)), scene);
            task.Step(i + 1);
        }
    }
    outer.Step(5);
}
