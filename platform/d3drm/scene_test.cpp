// Frames, meshes, builders and reference counts, without drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "platform/d3drm/i_direct3d.h"
#include "platform/d3drm/i_direct3drm.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_frame_array.h"
#include "platform/d3drm/i_direct3drm_light.h"
#include "platform/d3drm/i_direct3drm_material.h"
#include "platform/d3drm/i_direct3drm_mesh.h"
#include "platform/d3drm/i_direct3drm_mesh_builder.h"
#include "platform/d3drm/i_direct3drm_texture.h"
#include "platform/d3drm/i_direct3drm_visual_array.h"
#include "platform/d3drm/i_direct_draw.h"
#include "platform/d3drm/i_direct_draw_clipper.h"
#include "platform/testsupport/temp_folder.h"

namespace {

// Makes the library object for one test and expects to hold its last reference at the end. A test
// must therefore give back whatever references it took on rm before this goes out of scope.
struct Rm {
    IDirect3DRM* rm = nullptr;
    Rm() { EXPECT_EQ(Direct3DRMCreate(&rm), D3DRM_OK); }
    ~Rm() { EXPECT_EQ(rm->Release(), 0u); }
};

// Gives a mesh of a single triangle, not a whole cube. Its corners include lo and hi, so its
// bounding box is exactly lo to hi when hi is the larger on each axis. The caller owns the one
// reference.
IDirect3DRMMesh* cubeMesh(IDirect3DRM* rm, D3DVECTOR lo, D3DVECTOR hi) {
    IDirect3DRMMesh* m = nullptr;
    rm->CreateMesh(&m);
    // The same index list on every call, which the sharing test further down relies on.
    unsigned faces[] = {0, 1, 2};
    D3DRMGROUPINDEX g = 0;
    m->AddGroup(3, 1, 3, faces, &g);
    D3DRMVERTEX v[3];
    v[0].position = lo;
    v[1].position = {lo.x, hi.y, hi.z};
    v[2].position = hi;
    m->SetVertices(g, 0, 3, v);
    return m;
}

TEST(Scene, EveryObjectGoesWithItsLastRelease) {
    // The test compares with the count at its start, not with 0, so objects made elsewhere do not
    // disturb it. The inner scope ends the library object too before the final comparison.
    long before = IUnknown::LiveObjects();
    {
        Rm r;
        IDirect3DRMFrame* root = nullptr;
        IDirect3DRMFrame* child = nullptr;
        r.rm->CreateFrame(nullptr, &root);
        r.rm->CreateFrame(root, &child);
        EXPECT_EQ(child->RefCount(), 2u);  // the caller and the parent
        IDirect3DRMMaterial* mat = nullptr;
        r.rm->CreateMaterial(5, &mat);
        IDirect3DRMMesh* mesh = cubeMesh(r.rm, {0, 0, 0}, {1, 1, 1});
        mesh->SetGroupMaterial(0, mat);
        child->AddVisual(mesh);
        IDirect3DRMLight* light = nullptr;
        r.rm->CreateLight(D3DRMLIGHT_AMBIENT, 0xFFFFFFFF, &light);
        root->AddLight(light);

        IDirect3DRMFrameArray* frames = nullptr;
        root->GetChildren(&frames);
        IDirect3DRMFrame* element = nullptr;
        frames->GetElement(0, &element);
        EXPECT_EQ(element, child);
        // Four references before this call: the caller's, the parent's, the array's and the one
        // GetElement() added. Giving back the last leaves 3.
        EXPECT_EQ(element->Release(), 3u);
        // The array has a single owner, and its end also gives back its reference on the child.
        EXPECT_EQ(frames->Release(), 0u);
        IDirect3DRMVisualArray* visuals = nullptr;
        child->GetVisuals(&visuals);
        EXPECT_EQ(visuals->GetSize(), 1u);
        // The snapshot held the mesh as well; if it kept that reference, the count of 1 expected
        // for the mesh below would be off.
        EXPECT_EQ(visuals->Release(), 0u);

        void* asMesh = nullptr;
        EXPECT_EQ(mesh->QueryInterface(IID_IDirect3DRMMesh, &asMesh), D3DRM_OK);
        EXPECT_EQ(asMesh, mesh);
        // Gives back the reference that the successful query added. The failed query below adds
        // none, so it needs no release.
        mesh->Release();
        void* asBuilder = nullptr;
        EXPECT_EQ(mesh->QueryInterface(IID_IDirect3DRMMeshBuilder, &asBuilder), E_NOINTERFACE);
        EXPECT_EQ(asBuilder, nullptr);

        // Owners drop theirs; what hangs in the tree goes with the root.
        EXPECT_EQ(mat->Release(), 1u);
        // Each release from here to the child's leaves exactly one holder: the mesh holds the
        // material, the child the mesh, and the root both the light and the child.
        EXPECT_EQ(mesh->Release(), 1u);
        EXPECT_EQ(light->Release(), 1u);
        EXPECT_EQ(child->Release(), 1u);
        // Drops the last reference on the child, which takes the mesh with it, and the mesh in
        // turn the material. The light stays until the root goes.
        EXPECT_EQ(root->DeleteChild(child), D3DRM_OK);
        EXPECT_EQ(root->Release(), 0u);
    }
    EXPECT_EQ(IUnknown::LiveObjects(), before);
}

// Each kind of object: made with one reference, each AddRef answered by a
// Release, gone at 0.
TEST(Scene, EveryKindReleasesToZero) {
    testsupport::TempFolder dir;
    std::string ppm = dir.file("t.ppm");
    // The length 6 is given because the pixel bytes contain zeros, at which a plain C string would
    // end. The stream is a temporary, so the file is closed before anything reads it.
    std::ofstream(ppm, std::ios::binary) << "P6\n# comment\n2 1\n255\n"
                                         << std::string("\xff\0\0\0\xff\0", 6);
    Rm r;
    using Make = std::function<IUnknown*()>;
    // Each maker returns an object with one reference and gives back any helper it needed, so the
    // loop below can treat every kind alike.
    const std::pair<const char*, Make> kinds[] = {
        {"frame",
         [&] {
             IDirect3DRMFrame* o = nullptr;
             r.rm->CreateFrame(nullptr, &o);
             return o;
         }},
        {"mesh",
         [&] {
             IDirect3DRMMesh* o = nullptr;
             r.rm->CreateMesh(&o);
             return o;
         }},
        {"builder",
         [&] {
             IDirect3DRMMeshBuilder* o = nullptr;
             r.rm->CreateMeshBuilder(&o);
             return o;
         }},
        {"material",
         [&] {
             IDirect3DRMMaterial* o = nullptr;
             r.rm->CreateMaterial(1, &o);
             return o;
         }},
        {"ambient",
         [&] {
             IDirect3DRMLight* o = nullptr;
             r.rm->CreateLight(D3DRMLIGHT_AMBIENT, 0, &o);
             return o;
         }},
        {"directional",
         [&] {
             IDirect3DRMLight* o = nullptr;
             r.rm->CreateLightRGB(D3DRMLIGHT_DIRECTIONAL, 1, 1, 1, &o);
             return o;
         }},
        {"texture",
         [&] {
             IDirect3DRMTexture* o = nullptr;
             r.rm->LoadTexture(ppm, &o);
             return o;
         }},
        {"clipper",
         [] {
             IDirectDrawClipper* o = nullptr;
             DirectDrawCreateClipper(0, &o, nullptr);
             return o;
         }},
        {"display",
         [] {
             IDirectDraw* o = nullptr;
             DirectDrawCreate(nullptr, &o, nullptr);
             return o;
         }},
        {"frames",
         [&] {
             IDirect3DRMFrame* f = nullptr;
             r.rm->CreateFrame(nullptr, &f);
             IDirect3DRMFrameArray* a = nullptr;
             f->GetChildren(&a);
             // The frame goes first, so the array has to stand on its own afterwards.
             f->Release();
             return a;
         }},
        {"3d",
         [] {
             IDirectDraw* dd = nullptr;
             DirectDrawCreate(nullptr, &dd, nullptr);
             IDirect3D* d = nullptr;
             dd->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&d));
             // The 3D interface holds the display, so this release does not end it; the display
             // goes when the loop releases the interface. A reference lost between the two would
             // show in the live count.
             dd->Release();
             return d;
         }},
    };
    for (const auto& [name, make] : kinds) {
        // Taken before the maker runs, so that helper objects left behind are counted as well.
        long live = IUnknown::LiveObjects();
        IUnknown* o = make();
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(o->RefCount(), 1u) << name;
        EXPECT_EQ(o->AddRef(), 2u) << name;
        EXPECT_EQ(o->Release(), 1u) << name;
        EXPECT_EQ(o->Release(), 0u) << name;
        // A returned 0 only shows the count; this shows that the object was really destroyed. The
        // pointer must not be used any more here.
        EXPECT_EQ(IUnknown::LiveObjects(), live) << name;
    }
}

TEST(Scene, TexturesReadBinaryAndTextPpm) {
    testsupport::TempFolder dir;
    // Two pixels of three bytes: 255, 0, 0 and 0, 128, 0, expected below as 0xFF0000 and 0x008000.
    // The header stands on one line here, while the text file spreads it over three.
    std::ofstream(dir.file("a.ppm"), std::ios::binary) << "P6 2 1 255\n"
                                                       << std::string("\xff\0\0\0\x80\0", 6);
    // The maximum is 15, so samples must be scaled to 255: 15 0 15 becomes 0xFF00FF, not 0x0F000F.
    std::ofstream(dir.file("b.ppm")) << "P3\n1 1\n15\n15 0 15\n";
    // A 2 x 2 image needs 12 bytes of pixels and this file has 3.
    std::ofstream(dir.file("short.ppm"), std::ios::binary) << "P6 2 2 255\n"
                                                           << std::string("\xff\0\0", 3);
    // The header promises 99999 x 99999 pixels, 9,999,800,001 in all and more than 32 bits can
    // count, with no data behind it. The reader has to answer with an error.
    std::ofstream(dir.file("huge.ppm"), std::ios::binary) << "P6 99999 99999 255\n";
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_EQ(IDirect3DRMTexture::ReadPpm(dir.file("a.ppm"), w, h, px), D3DRM_OK);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(px, (std::vector<std::uint32_t>{0xFF0000u, 0x008000u}));
    ASSERT_EQ(IDirect3DRMTexture::ReadPpm(dir.file("b.ppm"), w, h, px), D3DRM_OK);
    EXPECT_EQ(px, (std::vector<std::uint32_t>{0xFF00FFu}));
    EXPECT_EQ(IDirect3DRMTexture::ReadPpm(dir.file("short.ppm"), w, h, px), D3DRMERR_BADFILE);
    EXPECT_EQ(IDirect3DRMTexture::ReadPpm(dir.file("huge.ppm"), w, h, px), D3DRMERR_BADFILE);
    // This name was never written: a file that is not there has a code of its own, apart from one
    // with bad contents.
    EXPECT_EQ(IDirect3DRMTexture::ReadPpm(dir.file("none.ppm"), w, h, px), D3DRMERR_FILENOTFOUND);
}

TEST(Scene, ChildWithItsOwnReferenceOutlivesItsParent) {
    Rm r;
    IDirect3DRMFrame* root = nullptr;
    IDirect3DRMFrame* child = nullptr;
    r.rm->CreateFrame(nullptr, &root);
    r.rm->CreateFrame(root, &child);
    // The parent is deleted here while the test still holds the child, so the child's pointer to
    // it must be cleared or it would dangle.
    EXPECT_EQ(root->Release(), 0u);
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(child->Release(), 0u);
}

TEST(Scene, TransformsCombineAsRowVectors) {
    Rm r;
    IDirect3DRMFrame* parent = nullptr;
    IDirect3DRMFrame* child = nullptr;
    r.rm->CreateFrame(nullptr, &parent);
    r.rm->CreateFrame(parent, &child);
    // The parent's shift shows that Transform() goes all the way up the tree and not just through
    // the child's own matrix.
    parent->AddTranslation(D3DRMCOMBINE_REPLACE, 10, 0, 0);
    // A quarter turn about y: +x goes to -z (clockwise seen from above).
    child->AddRotation(D3DRMCOMBINE_REPLACE, 0, 1, 0, float(M_PI / 2));
    // After the turn: (1, 0, 0) turns to (0, 0, -1), moves to (0, 5, -1), and the parent's shift
    // makes it (10, 5, -1).
    child->AddTranslation(D3DRMCOMBINE_AFTER, 0, 5, 0);
    D3DVECTOR local{1, 0, 0}, world;
    child->Transform(&world, &local);
    EXPECT_NEAR(world.x, 10, 1e-5);
    EXPECT_NEAR(world.y, 5, 1e-5);
    EXPECT_NEAR(world.z, -1, 1e-5);
    // Before: the translation then applies first.
    child->AddTranslation(D3DRMCOMBINE_BEFORE, 1, 0, 0);
    // The point is first moved to (2, 0, 0), and the turn then takes it to z = -2. Applied last,
    // the shift would have left z at -1.
    child->Transform(&world, &local);
    EXPECT_NEAR(world.z, -2, 1e-5);
    // +90 degrees about x takes -z (the model's up) to +y.
    IDirect3DRMFrame* f = nullptr;
    r.rm->CreateFrame(nullptr, &f);
    f->AddRotation(D3DRMCOMBINE_REPLACE, 1, 0, 0, float(M_PI / 2));
    D3DVECTOR up{0, 0, -1};
    f->Transform(&world, &up);
    EXPECT_NEAR(world.y, 1, 1e-5);
    EXPECT_NEAR(world.z, 0, 1e-5);
    f->Release();
    child->Release();
    // The child is down to its parent's reference by now, so it goes together with the parent.
    EXPECT_EQ(parent->Release(), 0u);
}

TEST(Scene, BuilderMergesFramesAndGivesNormals) {
    Rm r;
    IDirect3DRMFrame* top = nullptr;
    IDirect3DRMFrame* moved = nullptr;
    r.rm->CreateFrame(nullptr, &top);
    r.rm->CreateFrame(top, &moved);
    moved->AddTranslation(D3DRMCOMBINE_REPLACE, 10, 0, 0);
    IDirect3DRMMesh* mesh = cubeMesh(r.rm, {1, 1, 1}, {2, 2, 2});
    moved->AddVisual(mesh);
    D3DRMBOX box;
    // The mesh reports its box in its own coordinates, without the frame's shift of 10.
    mesh->GetBox(&box);
    EXPECT_EQ(box.min.x, 1);
    EXPECT_EQ(box.max.z, 2);

    IDirect3DRMMeshBuilder* b = nullptr;
    r.rm->CreateMeshBuilder(&b);
    // The mesh hangs one level below top, so it is found only if child frames are walked. Their
    // transforms are applied to the points: x from 1 to 2 becomes 11 to 12.
    EXPECT_EQ(b->AddFrame(top), D3DRM_OK);
    b->GetBox(&box);
    EXPECT_EQ(box.min.x, 11);
    EXPECT_EQ(box.max.x, 12);
    ASSERT_EQ(b->Faces().size(), 1u);
    b->GenerateNormals();
    // One normal for each corner of the single triangle.
    ASSERT_EQ(b->Normals().size(), 3u);
    D3DVECTOR n = b->Normals()[0];
    // The edges (0, 1, 1) and (1, 1, 1) have the cross product (0, 1, -1), of length about 1.41,
    // so a length of 1 shows that normals are scaled to unit size.
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1, 1e-5);

    IDirect3DRMMesh* made = nullptr;
    EXPECT_EQ(b->CreateMesh(&made), D3DRM_OK);
    EXPECT_EQ(made->GetGroupCount(), 1u);
    // Nothing else holds the new mesh, the builder included.
    EXPECT_EQ(made->Release(), 0u);
    EXPECT_EQ(b->Release(), 0u);
    mesh->Release();
    moved->Release();
    EXPECT_EQ(top->Release(), 0u);
}

// Visuals taken out of a frame in any order leave exactly the others, each
// once, and a removed one can come back.
TEST(Scene, VisualsRemovedInAnyOrderLeaveTheOthers) {
    Rm r;
    IDirect3DRMFrame* f = nullptr;
    r.rm->CreateFrame(nullptr, &f);
    std::vector<IDirect3DRMMesh*> meshes(6, nullptr);
    for (IDirect3DRMMesh*& m : meshes) {
        r.rm->CreateMesh(&m);
        EXPECT_EQ(f->AddVisual(m), D3DRM_OK);
    }
    EXPECT_EQ(f->AddVisual(meshes[2]), D3DRM_OK);  // a second add changes nothing
    // Takes out the first, the last and one from the middle, which leaves 1, 3 and 4.
    for (int i : {0, 5, 2}) EXPECT_EQ(f->DeleteVisual(meshes[i]), D3DRM_OK);
    // Had the second add stored the mesh twice, this delete would find the other entry.
    EXPECT_EQ(f->DeleteVisual(meshes[2]), D3DRMERR_NOTFOUND);
    // The order of the visuals is not part of the check, but duplicates are: a multiset ignores
    // the one and still shows the other, which a plain set would hide.
    std::multiset<IDirect3DRMVisual*> left(f->Visuals().begin(), f->Visuals().end());
    EXPECT_EQ(left, (std::multiset<IDirect3DRMVisual*>{meshes[1], meshes[3], meshes[4]}));
    EXPECT_EQ(f->AddVisual(meshes[0]), D3DRM_OK);
    for (int i : {3, 0, 1, 4}) EXPECT_EQ(f->DeleteVisual(meshes[i]), D3DRM_OK);
    EXPECT_TRUE(f->Visuals().empty());
    EXPECT_EQ(f->Release(), 0u);
    // Only the test's own references may be left, so every add that took one has been matched by a
    // delete, and the repeated add took none.
    for (IDirect3DRMMesh* m : meshes) EXPECT_EQ(m->Release(), 0u);
}

TEST(Scene, BadArgumentsAreRefused) {
    Rm r;
    IDirect3DRMMesh* m = nullptr;
    r.rm->CreateMesh(&m);
    unsigned outOfRange[] = {0, 1, 5};
    // With three vertices the valid indices are 0 to 2, so 5 is refused.
    EXPECT_EQ(m->AddGroup(3, 1, 3, outOfRange, nullptr), D3DRMERR_BADVALUE);
    unsigned ok[] = {0, 1, 2};
    // Only the third argument differs from the call that succeeds further down.
    EXPECT_EQ(m->AddGroup(3, 1, 4, ok, nullptr), D3DRMERR_BADVALUE);
    D3DRMVERTEX given[3];
    EXPECT_EQ(m->AddGroup(3, 1, 3, outOfRange, given, nullptr), D3DRMERR_BADVALUE);
    EXPECT_EQ(m->GetGroupCount(), 0u);  // a refused group leaves nothing behind
    D3DRMVERTEX v[4];
    EXPECT_EQ(m->SetVertices(0, 0, 1, v), D3DRMERR_BADVALUE);  // no group yet
    m->AddGroup(3, 1, 3, ok, nullptr);
    // Starting at 1, three vertices would reach index 3, one past the end of the group. The array
    // v has four elements, so the group's size is what refuses the call.
    EXPECT_EQ(m->SetVertices(0, 1, 3, v), D3DRMERR_BADVALUE);
    EXPECT_EQ(m->SetGroupColor(7, 0), D3DRMERR_BADVALUE);
    D3DRMBOX box;
    m->GetBox(&box);
    // No SetVertices() call has succeeded, so the box is expected at 0.
    EXPECT_EQ(box.max.x, 0);
    IDirect3DRMFrame* f = nullptr;
    r.rm->CreateFrame(nullptr, &f);
    // A frame as its own child would make the tree a loop.
    EXPECT_EQ(f->AddChild(f), D3DRMERR_BADOBJECT);
    EXPECT_EQ(f->DeleteVisual(m), D3DRMERR_NOTFOUND);
    // An axis of length zero gives no direction to turn about.
    EXPECT_EQ(f->AddRotation(D3DRMCOMBINE_REPLACE, 0, 0, 0, 1), D3DRMERR_BADVALUE);
    EXPECT_EQ(f->Release(), 0u);
    EXPECT_EQ(m->Release(), 0u);
}

}  // namespace

namespace {

// Meshes made one after another with the same triangles share one index
// array, and a change to a shared list leaves the other holders alone.
TEST(Scene, GroupsOfTheSameTrianglesShareTheirIndices) {
    Rm r;
    IDirect3DRMMesh* a = cubeMesh(r.rm, {0, 0, 0}, {1, 1, 1});
    IDirect3DRMMesh* b = cubeMesh(r.rm, {2, 2, 2}, {3, 3, 3});
    // A reference into a's groups, good only while a stays unchanged; the rest of the test changes
    // b and a copy instead.
    const D3DRMIndexList& first = a->RenderGroups()[0].indices;
    EXPECT_TRUE(first.SharesWith(b->RenderGroups()[0].indices));
    // The same three vertices in another order. Lists are compared element by element, so this one
    // needs an array of its own.
    unsigned other[] = {2, 1, 0};
    D3DRMGROUPINDEX g = 0;
    b->AddGroup(3, 1, 3, other, &g);
    EXPECT_FALSE(first.SharesWith(b->RenderGroups()[1].indices));
    EXPECT_EQ(std::vector<unsigned>(b->RenderGroups()[1].indices.begin(),
                                    b->RenderGroups()[1].indices.end()),
              (std::vector<unsigned>{2, 1, 0}));

    D3DRMIndexList copy = first;
    // The copy shares its array with both meshes, so push_back() first makes a new one and then
    // appends: 4 indices in the copy, still 3 in each mesh.
    copy.push_back(7);
    EXPECT_EQ(copy.size(), 4u);
    EXPECT_EQ(copy[3], 7u);
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(b->RenderGroups()[0].indices.size(), 3u);
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_EQ(b->Release(), 0u);
}

}  // namespace
