// The text mesh file: our writer read by an independent reader (assimp),
// assimp's export read by ours, and damaged files refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3drm/i_direct3drm.h"
#include "platform/d3drm/i_direct3drm_material.h"
#include "platform/d3drm/i_direct3drm_mesh.h"
#include "platform/d3drm/i_direct3drm_mesh_builder.h"
#include "platform/d3drm/testdata/unit_cube.h"
#include "platform/d3drm/x_file_reader.h"
#include "platform/d3drm/x_file_writer.h"
#include "platform/testsupport/temp_folder.h"

namespace {

// The counts `assimp info` reports ("Vertices:", "Faces:", "Materials:").
std::map<std::string, int> assimpInfo(const std::string& path) {
    // Stays empty when the command cannot be started or prints no matching line, which callers
    // take as a failed read.
    std::map<std::string, int> out;
    std::string cmd = std::string(VANTREL_ASSIMP) + " info '" + path + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        std::string key;
        int value = 0;
        // Takes lines whose first word ends in a colon and is followed by a number: "Faces: 24" is
        // stored as "Faces:" with 24, while a label of two words is passed over. emplace keeps the
        // first value if a key comes twice.
        if (in >> key && key.back() == ':' && in >> value) out.emplace(key, value);
    }
    pclose(p);
    return out;
}

// Two separate cubes merged into one builder: the grey one has side 2 around the origin, the red
// one side 1 around x = 3. Together they make 48 positions and 24 triangles, the grey ones added
// first.
struct Fixture {
    IDirect3DRM* rm = nullptr;
    IDirect3DRMMeshBuilder* builder = nullptr;
    IDirect3DRMMaterial* shiny = nullptr;
    Fixture() {
        Direct3DRMCreate(&rm);
        rm->CreateMeshBuilder(&builder);
        rm->CreateMaterial(8, &shiny);
        shiny->SetSpecular(0.5f, 0.5f, 0.5f);
        // A cube of two colours: the first two faces red, the rest grey and
        // shiny.
        IDirect3DRMMesh* mesh = nullptr;
        rm->CreateMesh(&mesh);
        vantrel::d3drm::testdata::addCube(mesh, {0, 0, 0}, 2.0f, 0xFFC0C0C0);
        mesh->SetGroupMaterial(0, shiny);
        builder->AddMesh(mesh);
        mesh->Release();
        IDirect3DRMMesh* red = nullptr;
        rm->CreateMesh(&red);
        vantrel::d3drm::testdata::addCube(red, {3, 0, 0}, 1.0f, 0xFFFF0000);
        builder->AddMesh(red);
        red->Release();
    }
    ~Fixture() {
        shiny->Release();
        // Release returns the references that remain, so a test that leaks one of these objects
        // fails here.
        EXPECT_EQ(builder->Release(), 0u);
        EXPECT_EQ(rm->Release(), 0u);
    }
};

TEST(XFile, AssimpReadsWhatWeWrite) {
    Fixture f;
    testsupport::TempFolder dir;
    std::string path = dir.file("cubes.x");
    ASSERT_EQ(f.builder->Save(path, D3DRMXOF_TEXT, D3DRMXOFSAVE_ALL), D3DRM_OK);
    auto info = assimpInfo(path);
    ASSERT_FALSE(info.empty()) << "assimp could not read " << path;
    // Two cubes of 12 triangles make 24 faces, and two of 24 vertices make 48. A line missing from
    // the report reads as 0 through operator[] and fails the check as well.
    EXPECT_EQ(info["Faces:"], 24);
    EXPECT_EQ(info["Materials:"], 2);
    EXPECT_EQ(info["Vertices:"], 48);

    // And ours reads it back as it was.
    IDirect3DRMMeshBuilder* again = nullptr;
    f.rm->CreateMeshBuilder(&again);
    ASSERT_EQ(again->Load(path, D3DRMLOAD_FROMFILE), D3DRM_OK);
    EXPECT_EQ(again->Positions().size(), 48u);
    EXPECT_EQ(again->Faces().size(), 24u);
    EXPECT_EQ(again->Normals().size(), 48u);
    // The meshes went in grey first, so face 0 belongs to the grey cube and face 23 is the last
    // triangle of the red one. This checks that both the face order and the colours survive the
    // round trip.
    EXPECT_EQ(again->Faces()[0].color, 0xFFC0C0C0u);
    EXPECT_EQ(again->Faces()[23].color, 0xFFFF0000u);
    D3DRMBOX box;
    again->GetBox(&box);
    // The grey cube starts at 0 - 2/2 = -1 and the red one ends at 3 + 1/2 = 3.5, so the box has
    // to cover both meshes.
    EXPECT_FLOAT_EQ(box.min.x, -1);
    EXPECT_FLOAT_EQ(box.max.x, 3.5f);
    EXPECT_EQ(again->Release(), 0u);
}

TEST(XFile, WeReadWhatAssimpWrites) {
    testsupport::TempFolder dir;
    std::string obj = dir.file("square.obj"), x = dir.file("square.x");
    // Three triangles share the first vertex and a single normal; OBJ indices start at 1. The
    // stream is a temporary, destroyed at the end of this statement, so the file is flushed and
    // closed before assimp opens it.
    std::ofstream(obj) << "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 1\n"
                          "vn 0 0 -1\nf 1//1 2//1 3//1\nf 1//1 3//1 4//1\nf 1//1 4//1 5//1\n";
    std::string cmd =
        std::string(VANTREL_ASSIMP) + " export '" + obj + "' '" + x + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto info = assimpInfo(x);
    IDirect3DRM* rm = nullptr;
    Direct3DRMCreate(&rm);
    IDirect3DRMMeshBuilder* b = nullptr;
    rm->CreateMeshBuilder(&b);
    ASSERT_EQ(b->Load(x, D3DRMLOAD_FROMFILE), D3DRM_OK);
    // First compared with assimp's own count for the exported file, then with the three faces
    // written above, so a face lost in the export shows up apart from one lost in our reader.
    EXPECT_EQ(int(b->Faces().size()), info["Faces:"]);
    EXPECT_EQ(int(b->Faces().size()), 3);
    D3DRMBOX box;
    b->GetBox(&box);
    EXPECT_NEAR(box.max.x, 2, 1e-6);
    EXPECT_NEAR(box.max.y, 1, 1e-6);
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_EQ(rm->Release(), 0u);
}

TEST(XFile, DamagedFilesAreRefusedAndChangeNothing) {
    Fixture f;
    std::string good = XFileWriter::Text(*f.builder, D3DRMXOFSAVE_ALL);
    IDirect3DRMMeshBuilder* b = nullptr;
    f.rm->CreateMeshBuilder(&b);
    // Every cut of the file inside the mesh is refused and adds nothing; a
    // cut before it is a file without meshes.
    size_t meshAt = good.find("Mesh");
    // Steps of 7 characters sample the cuts. The last few lengths are left out, as a cut that
    // loses only trailing white space would still leave a whole file.
    for (size_t n = 0; n + 2 < good.size(); n += 7) {
        IDirect3DRMMeshBuilder* scratch = nullptr;
        f.rm->CreateMeshBuilder(&scratch);
        HRESULT r = XFileReader::ReadText(good.substr(0, n), ".", scratch);
        if (n > meshAt) {
            EXPECT_EQ(r, D3DRMERR_BADFILE) << "cut at " << n;
        }
        // Checked for the early cuts too, where the text may be accepted but holds no mesh yet.
        EXPECT_TRUE(scratch->Faces().empty()) << "cut at " << n;
        scratch->Release();
    }
    // Each text should fail at one particular check. The count 99999999 exceeds the tokens left,
    // so count() throws before anything is resized; 1.5 is not whole. 1e999 is too large for a
    // double and fails in num(), while 1e300 fits a double and fails in real().
    const char* hostile[] = {
        "xof 0302bin 0032\n",                                                 // binary
        "xof 0302txt 0032\nMesh { 99999999; 0;0;0;; 0;; }",                   // count past the end
        "xof 0302txt 0032\nMesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,7;;; }",  // index
        "xof 0302txt 0032\nMesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 2;0,1;;; }",    // 2 corners
        "xof 0302txt 0032\nMesh { 1; 0;0;0;; 0;; MeshNormals { 5; 0;0;1;; 0;; } }",
        "xof 0302txt 0032\nMesh { 1; 1e999;0;0;; 0;; }",
        "xof 0302txt 0032\nMesh { 1; 0;0;0;; 0;; MeshMaterialList { 1; 1; 0;; { Nope } } }",
        "xof 0302txt 0032\n}}}",
        "xof 0302txt 0032\nMesh { \"unterminated",
        // Counts and indices that no integer conversion may see.
        "xof 0302txt 0032\nMesh { 3; 0;0;0;,1;0;0;,0;1;0;; 9223372036854775808; 3;0,1,2;;; }",
        "xof 0302txt 0032\nMesh { 1e30; 0;0;0;; 0;; }",
        "xof 0302txt 0032\nMesh { -nan; 0;0;0;; 0;; }",
        "xof 0302txt 0032\nMesh { +inf; 0;0;0;; 0;; }",
        "xof 0302txt 0032\nMesh { 1.5; 0;0;0;; 0;; }",
        "xof 0302txt 0032\nMesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,1e30;;; }",
        "xof 0302txt 0032\nMesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,-inf;;; }",
        // Coordinates a float cannot hold.
        "xof 0302txt 0032\nMesh { 1; -inf;0;0;; 0;; }",
        "xof 0302txt 0032\nMesh { 1; 1e300;0;0;; 0;; }",
    };
    std::vector<std::string> cases(std::begin(hostile), std::end(hostile));
    // Frames nested far deeper than any scene: refused, not a stack overflow.
    std::string deep = "xof 0302txt 0032\n";
    // Far past the limit of 200 frames, so the parser gives up on depth long before it reaches the
    // missing closing braces.
    for (int i = 0; i < 5000; ++i) deep += "Frame {\n";
    cases.push_back(deep);
    // The cases share one builder, so anything a refused text left behind would also show in the
    // checks after it.
    for (const std::string& text : cases) {
        EXPECT_EQ(XFileReader::ReadText(text, ".", b), D3DRMERR_BADFILE) << text.substr(0, 80);
        EXPECT_TRUE(b->Positions().empty()) << text.substr(0, 80);
    }
    EXPECT_EQ(b->Load("/nonexistent/camera.x", D3DRMLOAD_FROMFILE), D3DRMERR_FILENOTFOUND);
    EXPECT_EQ(b->Release(), 0u);
}

// What the writer writes the reader reads back: far coordinates in full, a
// face without normals beside faces with them, and no file at all for a mesh
// the file form cannot say.
TEST(XFile, TheWriterWritesOnlyWhatTheReaderReads) {
    IDirect3DRM* rm = nullptr;
    Direct3DRMCreate(&rm);
    IDirect3DRMMeshBuilder* b = nullptr;
    rm->CreateMeshBuilder(&b);
    // Just below the largest float, about 3.4e38, so the reader's range check must let it through.
    const float far = 3e38f;
    const unsigned p0 = b->AddPosition({far, -far, 1e25f});
    const unsigned p1 = b->AddPosition({1, 0, 0});
    const unsigned p2 = b->AddPosition({0, 1, 0});
    const unsigned n0 = b->AddNormal({0, 0, 1});
    b->AddFace({{{p0, n0}, {p1, n0}, {p2, n0}}});
    b->AddFace({{{p0, ~0u}, {p2, ~0u}, {p1, ~0u}}});  // merged from a mesh without normals
    const std::string text = XFileWriter::Text(*b, D3DRMXOFSAVE_ALL);
    // This is ~0u in decimal, the mark for a corner without a normal. Written out as an index it
    // would lie past the end of the normal list, and the reader would refuse the file.
    EXPECT_EQ(text.find("4294967295"), std::string::npos);
    IDirect3DRMMeshBuilder* back = nullptr;
    rm->CreateMeshBuilder(&back);
    ASSERT_EQ(XFileReader::ReadText(text, ".", back), D3DRM_OK) << text;
    ASSERT_EQ(back->Positions().size(), 3u);
    EXPECT_FLOAT_EQ(back->Positions()[0].x, far);
    EXPECT_FLOAT_EQ(back->Positions()[0].y, -far);
    EXPECT_FLOAT_EQ(back->Positions()[0].z, 1e25f);
    ASSERT_EQ(back->Faces().size(), 2u);
    // A normal list in the file has to cover the corners of each face. The second face, which had
    // no normals, must therefore come back with real indices and not with ~0u.
    for (const auto& face : back->Faces())
        for (const auto& v : face.vertices) ASSERT_LT(v.normal, back->Normals().size());

    testsupport::TempFolder dir;
    const std::string path = dir.file("kept.x");
    // A good file is put in place first, because the refused saves below aim at the same path.
    ASSERT_EQ(b->Save(path, D3DRMXOF_TEXT, D3DRMXOFSAVE_ALL), D3DRM_OK);
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        IDirect3DRMMeshBuilder* broken = nullptr;
        rm->CreateMeshBuilder(&broken);
        const unsigned q = broken->AddPosition({bad, 0, 0});
        broken->AddFace({{{q, 0}, {q, 0}, {q, 0}}});
        // Empty text is how the writer refuses a mesh; Save reports the same refusal as
        // D3DRMERR_BADVALUE.
        EXPECT_EQ(XFileWriter::Text(*broken, D3DRMXOFSAVE_ALL), "");
        EXPECT_EQ(broken->Save(path, D3DRMXOF_TEXT, D3DRMXOFSAVE_ALL), D3DRMERR_BADVALUE);
        EXPECT_EQ(broken->Release(), 0u);
    }
    // The refused saves left the good file.
    IDirect3DRMMeshBuilder* kept = nullptr;
    rm->CreateMeshBuilder(&kept);
    EXPECT_EQ(kept->Load(path, D3DRMLOAD_FROMFILE), D3DRM_OK);
    // Two faces are those of the good mesh; the broken ones had one each, so an overwritten file
    // would show.
    EXPECT_EQ(kept->Faces().size(), 2u);
    EXPECT_EQ(kept->Release(), 0u);
    EXPECT_EQ(back->Release(), 0u);
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_EQ(rm->Release(), 0u);
}

}  // namespace
