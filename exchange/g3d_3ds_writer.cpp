/*
 * Builds a 3D Studio file in memory from surface faces and tessellated cylinders. BeginFile
 * creates the StudioFile, WriteMaterial adds records to it, WriteObjects walks the objects and
 * their material groups, and EndFile saves the result. One mesh is open at a time: StartMesh opens
 * it, WriteFace and WriteCylinder append to it, and PutMesh hands it to the file. When a limit is
 * reached, the open mesh is put away and another started for the same object, which restarts the
 * vertex numbers.
 */
#include "exchange/g3d_3ds_writer.h"

#include <algorithm>
#include <cstdio>

#include "features/colour.h"
#include "features/material.h"
#include "features/object_name.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/cylinder.h"
#include "platform/lib3ds/studio_file.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/mfc/c_not_supported_exception.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/preferences.h"
#include "services/progress.h"
#include "services/units.h"

namespace {

constexpr int kToolkitError = 749;
constexpr int kSlotsPerMesh = 256;
// The largest count that a 16-bit field can hold; it bounds the vertices and the faces of a mesh
// separately.
constexpr int kLargest = 65535;
constexpr std::size_t kMaterialName = 16;
constexpr std::size_t kMeshName = 10;

// The counter in decimal followed by as much of the name as fits.
std::string Rebuilt(int& counter, const std::string& name, std::size_t length) {
    // The counter advances on every call, which keeps names apart that are equal once cut. With
    // counter 1 and length 10, "North facade" becomes "1North fac".
    const std::string prefix = std::to_string(counter++);
    if (prefix.size() >= length) return prefix.substr(0, length);
    return prefix + name.substr(0, length - prefix.size());
}

std::array<float, 3> ColourOf(const Colour& c) {
    return {static_cast<float>(c.Red()) / 255.0f, static_cast<float>(c.Green()) / 255.0f,
            static_cast<float>(c.Blue()) / 255.0f};
}

}  // namespace

// A macro, so that __FILE__ and __LINE__ name the place of the failing call and not the checker.
#define CHECK_3DS(call) G3D3DSWriter::Check3dsToolkitError((call), __FILE__, __LINE__)

// Everything that belongs to the open mesh alone. slots counts the material groups begun in it;
// shared tells whether its first vertices are the object's points, in the order of curOps.
struct G3D3DSWriter::MeshState {
    StudioFile::Mesh mesh;
    int slots = 0;
    // Vertex numbers of the object's shared points in this mesh.
    bool shared = false;
};

G3D3DSWriter::G3D3DSWriter(Project* project, int useTransform, double textureQuality,
                           const std::string& path, int showPoints, int showLines, int showSels,
                           int showCylstess, int showCyllines, int showCylsolid,
                           int showSurfaceDraw, int showTextures, int perspective,
                           int textureFormatCode)
    : G3DFileWriter(project, useTransform, textureQuality, path, showPoints, showLines, showSels,
                    showCylstess, showCyllines, showCylsolid, showSurfaceDraw, showTextures,
                    perspective, textureFormatCode) {}

// Defined here because the header only declares StudioFile and MeshState, and their unique_ptr
// members need the complete types to delete them.
G3D3DSWriter::~G3D3DSWriter() = default;

void G3D3DSWriter::Check3dsToolkitError(int result, const char* sourceFile, int line) {
    // The Afx calls throw and do not return, so no case runs on into the next.
    switch (result) {
        case StudioFile::kOk:
            return;
        case StudioFile::kNoMemory:
            AfxThrowMemoryException();
        case StudioFile::kFileError:
            AfxThrowFileException(CFileException::genericException);
        default:
            ShowStringMessage(kToolkitError, static_cast<long>(result), static_cast<long>(line),
                              sourceFile);
            AfxThrowNotSupportedException();
    }
}

void G3D3DSWriter::ConvertUnits(Point3DDouble& point) {
    Units inches;
    inches.SetUnit(Units::kInches);
    inches.PointFromMetres(point);
}

// Every call claims a name in textureNames, so asking twice for the same number gives two
// different names. Keep the first result for both the texture file and its material record.
std::string G3D3DSWriter::TextureFilePath(int number) {
    const std::string full = G3DFileWriter::TextureFilePath(number);
    const std::size_t slash = full.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : full.substr(0, slash + 1);
    std::string base = FileNamePart(path);
    base = base.substr(0, base.find('.'));
    const std::string extension = full.substr(full.find_last_of('.'));
    const std::string index = std::to_string(number);
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // The base name cut to leave room for the number, shorter still when
    // another photograph's name came out the same; a counter at the last.
    std::string name;
    // Base "abcdef1x" with number 1 keeps 7 letters and gives "abcdef11". Number 11 keeps 6 and
    // gives the same name, so the next round keeps 5: "abcde11". A number of more than 8 digits
    // skips this loop and takes a "t" name.
    for (int keep = 8 - static_cast<int>(index.size()); keep >= 0; --keep) {
        name = base.substr(0, static_cast<std::size_t>(keep)) + index;
        if (name.size() <= 8 && textureNames.insert(lower(name + extension)).second)
            return folder + name + extension;
    }
    for (int n = 1;; ++n) {
        name = "t" + std::to_string(n);
        if (textureNames.insert(lower(name + extension)).second) return folder + name + extension;
    }
}

void G3D3DSWriter::BeginFile() {
    textureNames.clear();
    db3ds = std::make_unique<StudioFile>();
    CHECK_3DS(db3ds->Create());
    CHECK_3DS(db3ds->SetMasterScale(1.0f));
}

void G3D3DSWriter::WriteMaterial(Material* material, std::string& name, const char* textureFileName,
                                 int) {
    // The name goes back to the caller through the reference. A photo-textured material gets the
    // counter even when its name is short, since one definition can be written once per photograph
    // and each record needs its own name.
    VANTREL_ASSERT(db3ds);
    if (material->GetDiffuseType() == Material::PhotoTexture || name.size() > kMaterialName)
        name = Rebuilt(matUniqueIndex, name, kMaterialName);
    Colour ambient, diffuse, specular, emissive;
    double shininess = 0.0;
    material->GetColours(ambient, diffuse, specular, emissive, shininess);
    StudioFile::MaterialRecord record;
    record.name = name;
    record.ambient = ColourOf(ambient);
    record.diffuse = ColourOf(diffuse);
    record.specular = ColourOf(specular);
    record.shininess = static_cast<float>(ScaleShininess(shininess));
    // The emissive colour becomes one grey level. The weights add up to 1, so white gives 1.0 and
    // pure green 0.59.
    record.selfIllumination = static_cast<float>(
        (0.30 * emissive.Red() + 0.59 * emissive.Green() + 0.11 * emissive.Blue()) / 255.0);
    // The texture's name is in the 8.3 form (TextureFilePath).
    if (textureFileName) record.textureName = FileNamePart(textureFileName);
    CHECK_3DS(db3ds->AddMaterial(record));
}

double G3D3DSWriter::ScaleShininess(double shininess) {
    // The preference can push the value out of range, hence the clamp: 0.8 with a factor of 2
    // gives 1.6 and is stored as 1.0.
    const double s =
        shininess * Preferences::Global().GetReal("3DSShininessFactor", 1.0, "Export3D");
    return std::clamp(s, 0.0, 1.0);
}

// The previous mesh must have been put away first. A continuation gets the counter even if its
// name is short, so the pieces of "Shed" become "Shed" and, say, "1Shed". Without sharing the mesh
// starts empty and every face brings its own vertices.
void G3D3DSWriter::StartMesh(ObjectName* objectName, bool continued) {
    VANTREL_ASSERT(!curmesh3ds);
    curmesh3ds = std::make_unique<MeshState>();
    std::string name = objectName ? objectName->GetName().str() : std::string("Default");
    if (continued || name.size() > kMeshName) name = Rebuilt(objUniqueIndex, name, kMeshName);
    curmesh3ds->mesh.name = name;
    vertexCount = 0;
    faceCount = 0;
    // The shared points come first; they are shared only when they fit.
    if (shareVertices && curOps && curOps->Count() <= kLargest) {
        curmesh3ds->shared = true;
        for (ObjectPoint* op : curOps->Points()) {
            Point3DDouble p;
            VANTREL_ASSERT(op->HasApproximation() && ExportPosition(op, p));
            AddVertex(p, 0.0f, 0.0f);
        }
    }
}

// Does nothing when no mesh is open. A mesh without faces is dropped, even if the shared points
// are already in it.
void G3D3DSWriter::PutMesh() {
    if (!curmesh3ds) return;
    if (!curmesh3ds->mesh.faces.empty()) CHECK_3DS(db3ds->AddMesh(curmesh3ds->mesh));
    curmesh3ds.reset();
}

// Call this before taking vertex numbers, because a new mesh resets both counts. Exactly 65535
// still fits: 65533 vertices and 3 more make 65536 and start a new mesh.
void G3D3DSWriter::MakeRoom(int vertices, int faces) {
    VANTREL_ASSERT(curmesh3ds);
    if (vertexCount + vertices <= kLargest && faceCount + faces <= kLargest) return;
    PutMesh();
    StartMesh(currentObject, true);
    // The group being written carries on in the new mesh and takes its first slot there;
    // WriteObjects counted it only for the old one.
    curmesh3ds->slots = 1;
}

// Positions and texture coordinates are pushed together, so both lists stay equally long and one
// number serves for both.
int G3D3DSWriter::AddVertex(const Point3DDouble& p, float u, float v) {
    curmesh3ds->mesh.vertices.push_back(
        {static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z())});
    curmesh3ds->mesh.textureVertices.push_back({u, v});
    return vertexCount++;
}

void G3D3DSWriter::WriteFace(SurfaceElement* element, ObjectName* objectName,
                             const Point3DDouble corners[3], int textured,
                             const Point2DDouble uv[3], int forward) {
    const bool shared = curmesh3ds->shared;
    // A shared mesh already holds its points, so only the face count can overflow. A continuation
    // repeats all the shared points.
    MakeRoom(shared ? 0 : 3, 1);
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const float u = textured ? static_cast<float>(uv[i].x()) : 0.0f;
        // The vertical texture coordinate is flipped: 0.25 is written as 0.75.
        const float t = textured ? static_cast<float>(1.0 - uv[i].y()) : 0.0f;
        if (curmesh3ds->shared) {
            // StartMesh added the shared points first, from number 0, so a point's index in curOps
            // is its vertex number.
            v[i] = curOps->IndexOf(element->GetObjectPoint(i));
            VANTREL_ASSERT(v[i] >= 0);
            curmesh3ds->mesh.textureVertices[static_cast<std::size_t>(v[i])] = {u, t};
        } else {
            v[i] = AddVertex(corners[i], u, t);
        }
    }
    StudioFile::Face face;
    face.vertices[0] = v[0];
    // Swapping the last two corners reverses the winding: 0, 1, 2 becomes 0, 2, 1 when the face is
    // not forward.
    face.vertices[1] = forward ? v[1] : v[2];
    face.vertices[2] = forward ? v[2] : v[1];
    face.smoothing = objectName && objectName->IsSmooth() ? 1 : 0;
    face.material = currentMaterial;
    curmesh3ds->mesh.faces.push_back(face);
    ++faceCount;
}

void G3D3DSWriter::WriteCylinder(int, int asTessellation, int, int n, const PointList& starts,
                                 const PointList& ends, const Point3DDouble axis[2], double,
                                 ObjectName* objectName, const std::string&) {
    if (!asTessellation || n <= 0) return;
    // Each of the n facets has two side triangles and one in each cap, 4 * n in all; the vertices
    // are two rings and two centres. For n = 25 that is 52 vertices and 100 faces.
    MakeRoom(2 * n + 2, 4 * n);
    // Taken after MakeRoom, which may have reset the count. From b on lie n start points, n end
    // points, then the centres at b + 2 * n and b + 2 * n + 1.
    const int b = vertexCount;
    for (int i = 0; i < n; ++i) AddVertex(starts[static_cast<std::size_t>(i)], 0.0f, 0.0f);
    for (int i = 0; i < n; ++i) AddVertex(ends[static_cast<std::size_t>(i)], 0.0f, 0.0f);
    AddVertex(axis[0], 0.0f, 0.0f);
    AddVertex(axis[1], 0.0f, 0.0f);
    const unsigned smooth = objectName && objectName->IsSmooth() ? 1 : 0;
    auto add = [&](int a, int c, int d, unsigned smoothing) {
        StudioFile::Face face;
        face.vertices[0] = a;
        face.vertices[1] = c;
        face.vertices[2] = d;
        face.smoothing = smoothing;
        face.material = currentMaterial;
        curmesh3ds->mesh.faces.push_back(face);
        ++faceCount;
    };
    for (int i = 0; i < n; ++i) {
        // The last facet closes the ring by going back to point 0.
        const int j = i + 1 == n ? 0 : i + 1;
        add(b + i, b + n + i, b + j, smooth);
        add(b + n + i, b + n + j, b + j, smooth);
        // The caps run round in opposite directions because they face opposite ways. Smoothing 0
        // keeps them out of the group of the side, so the rim stays a sharp edge.
        add(b + i, b + j, b + 2 * n, 0);
        add(b + n + j, b + n + i, b + 2 * n + 1, 0);
    }
}

void G3D3DSWriter::WriteObjects(int count, ObjectGroups& objectGroups, ObjectPoints& objectPoints) {
    // Two passes of a step per feature: the groups are counted, then written.
    Progress task(32, 1, 2 * count);
    int step = 0;
    for (const auto& [obname, matGrps] : objectGroups)
        for (const auto& [material, set] : *matGrps) {
            step += static_cast<int>(set->plain.size());
            for (const auto& [photo, features] : set->photoGrps)
                step += static_cast<int>(features->size());
            if (step > 0) task.Step(step);
        }
    for (const auto& [obname, matGrps] : objectGroups) {
        auto* name = obname;
        currentObject = name;
        // Set before StartMesh, which reads the shared points from it; currentObject serves
        // MakeRoom when it has to name a continuation.
        curOps = objectPoints.getValueAtKey(obname);
        int photos = 0;
        {
            std::vector<const Photograph*> seen;
            for (const auto& [material, set] : *matGrps)
                for (const auto& [photo, features] : set->photoGrps)
                    if (!features->empty() &&
                        std::find(seen.begin(), seen.end(), photo) == seen.end())
                        seen.push_back(photo);
            photos = static_cast<int>(seen.size());
        }
        // A vertex holds one pair of texture coordinates, while a point seen in two photographs
        // needs two. Sharing is therefore limited to objects with at most one photograph; a
        // photograph used by several materials counts once.
        shareVertices = photos <= 1 ? 1 : 0;
        StartMesh(name, false);
        auto group = [&](Material* material, const FeatureList& features, Photograph* photo) {
            if (features.empty()) return;
            // An empty group has returned by now and takes no slot. The 257th group opens a new
            // mesh, so 300 groups are split into 256 and 44.
            if (curmesh3ds->slots == kSlotsPerMesh) {
                PutMesh();
                StartMesh(name, true);
            }
            ++curmesh3ds->slots;
            // WriteFace and WriteCylinder stamp this name on each face they add, so it must be set
            // before the features are exported.
            currentMaterial = MaterialName(material, photo);
            VANTREL_ASSERT(currentMaterial.size() <= kMaterialName);
            for (Feature* f : features) {
                if (f->isA(SurfaceElementCls)) {
                    auto* element = static_cast<SurfaceElement*>(f);
                    // A face that no photograph shows is written untextured.
                    ExportFace(element, photo, photo ? 1 : 0);
                } else if (f->isA(CylinderCls)) {
                    ExportCylinder(static_cast<Cylinder*>(f));
                } else {
                    VANTREL_ASSERT(!"feature of a face group");
                }
                task.Step(++step);
            }
        };
        for (const auto& [material, set] : *matGrps) {
            auto* m = material;
            group(m, set->plain, nullptr);
            for (const auto& [photo, features] : set->photoGrps) group(m, *features, photo);
        }
        PutMesh();
    }
    curOps = nullptr;
    currentObject = nullptr;
}

void G3D3DSWriter::EndFile() {
    VANTREL_ASSERT(db3ds);
    // The output file is created only here, after all meshes and materials have been collected.
    CHECK_3DS(db3ds->Save(CreateOutputFile(path)));
    db3ds.reset();
}
