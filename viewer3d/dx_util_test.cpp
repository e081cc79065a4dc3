/*
 * Checks the scene box, the result checks and the device choice against small scenes and a
 * scripted user. The box cases build frame trees with the helper Rm and compare the live object
 * count before and after, so a lost reference fails the test. The result checks are judged by the
 * exception thrown and by the message boxes the scripted user records. The device cases need a
 * DirectDraw object and accept either device where the machine decides.
 */
#include "viewer3d/dx_util.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3drm/i_direct3d.h"
#include "platform/d3drm/i_direct3drm.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_mesh.h"
#include "platform/d3drm/i_direct3drm_mesh_builder.h"
#include "platform/d3drm/i_direct_draw.h"
#include "platform/d3drm/testdata/unit_cube.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/mfc/c_not_supported_exception.h"
#include "platform/testing/scripted_user.h"

namespace {

// Holds one reference to the library and expects it to be the last, so whatever else holds the
// library must be gone before this leaves its scope.
struct Rm {
    IDirect3DRM* rm = nullptr;
    Rm() { Direct3DRMCreate(&rm); }
    ~Rm() { EXPECT_EQ(rm->Release(), 0u); }
    IDirect3DRMFrame* Frame(IDirect3DRMFrame* parent = nullptr) {
        IDirect3DRMFrame* f = nullptr;
        rm->CreateFrame(parent, &f);
        return f;
    }
    // A mesh whose box is lo..hi.
    IDirect3DRMMesh* Mesh(D3DVECTOR lo, D3DVECTOR hi) {
        IDirect3DRMMesh* m = nullptr;
        rm->CreateMesh(&m);
        // addCube takes a centre and one edge, and the edge comes from x alone, so lo..hi must be
        // a cube: (5,5,5)-(6,6,6) gives centre 5.5 and edge 1.
        D3DVECTOR c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        vantrel::d3drm::testdata::addCube(m, c, hi.x - lo.x);
        return m;
    }
};

// The tolerance absorbs float rounding, since a quarter turn by a float angle does not land
// exactly on whole numbers.
void expectBox(const D3DRMBOX& b, D3DRMBOX want) {
    EXPECT_NEAR(b.min.x, want.min.x, 1e-5);
    EXPECT_NEAR(b.min.y, want.min.y, 1e-5);
    EXPECT_NEAR(b.min.z, want.min.z, 1e-5);
    EXPECT_NEAR(b.max.x, want.max.x, 1e-5);
    EXPECT_NEAR(b.max.y, want.max.y, 1e-5);
    EXPECT_NEAR(b.max.z, want.max.z, 1e-5);
}

TEST(SceneBox, Cases) {
    long live = IUnknown::LiveObjects();
    {
        Rm r;
        // Nothing under the frame: zeros.
        IDirect3DRMFrame* empty = r.Frame();
        expectBox(GetSceneBox(empty), {});
        // An empty child counts as the origin in its parent's merge.
        IDirect3DRMFrame* parent = r.Frame();
        IDirect3DRMFrame* child = r.Frame(parent);
        IDirect3DRMMesh* far = r.Mesh({5, 5, 5}, {6, 6, 6});
        parent->AddVisual(far);
        // The mesh alone would give 5..6; merging the child's zero box pulls the lower corner to
        // 0.
        expectBox(GetSceneBox(parent), {{0, 0, 0}, {6, 6, 6}});
        // A mesh of (1,1,1)-(2,2,2) under a frame moved by (10,0,0).
        IDirect3DRMFrame* moved = r.Frame();
        moved->AddTranslation(D3DRMCOMBINE_REPLACE, 10, 0, 0);
        IDirect3DRMMesh* unit = r.Mesh({1, 1, 1}, {2, 2, 2});
        moved->AddVisual(unit);
        expectBox(GetSceneBox(moved), {{11, 1, 1}, {12, 2, 2}});
        // Mesh builders count as meshes do; only the two corners are moved,
        // so a turned box is the box of its turned corners.
        IDirect3DRMFrame* turned = r.Frame();
        // At a quarter turn two opposite corners still span the full box, so moving only those two
        // loses nothing here.
        turned->AddRotation(D3DRMCOMBINE_REPLACE, 0, 0, 1, float(M_PI / 2));
        IDirect3DRMMeshBuilder* b = nullptr;
        r.rm->CreateMeshBuilder(&b);
        b->AddMesh(unit);
        turned->AddVisual(b);
        // (1,1,1) -> (-1,1,1) and (2,2,2) -> (-2,2,2).
        expectBox(GetSceneBox(turned), {{-2, 1, 1}, {-1, 2, 2}});
        // All eight objects made above are given up while r still lives; one left out would show
        // in the live count below.
        for (IUnknown* o :
             std::initializer_list<IUnknown*>{b, turned, unit, moved, far, child, parent, empty})
            o->Release();
    }
    EXPECT_EQ(IUnknown::LiveObjects(), live);
}

TEST(Checks, ResultsBecomeMessagesAndExceptions) {
    vantrel::testing::ScriptedUser user;
    auto& boxes = user.boxes();
    EXPECT_NO_THROW(checkD3DResult(D3DRM_OK, "scene.cpp", 1));
    EXPECT_THROW(checkD3DResult(D3DRMERR_BADALLOC, "scene.cpp", 2), CMemoryException);
    EXPECT_THROW(checkDDResult(E_OUTOFMEMORY, "scene.cpp", 3), CMemoryException);
    // Out of memory throws without a message box, for both families of checks.
    EXPECT_TRUE(boxes.shown().empty());
    // Without the memory case, the same code is reported with its low bits.
    EXPECT_THROW(reportD3DResult(D3DRMERR_BADALLOC, "scene.cpp", 44), CNotSupportedException);
    // This one must stop the test, because the next lines read the last box.
    ASSERT_EQ(boxes.countString(732), 1);
    EXPECT_NE(boxes.last()->request.text.find("\n\n783\n\n"), std::string::npos)
        << boxes.last()->request.text;
    EXPECT_NE(boxes.last()->request.text.find("\n\n44\n\n"), std::string::npos);
    EXPECT_NE(boxes.last()->request.text.find("scene.cpp"), std::string::npos);
    EXPECT_THROW(checkDDResult(DDERR_GENERIC, "dd.cpp", 7), CNotSupportedException);
    EXPECT_EQ(boxes.countString(731), 1);
}

TEST(Devices, DepthFlagsAndDeviceChoice) {
    // The flag halves as the depth doubles, except that 24 sits between 16 and 32; depths outside
    // the table give 0.
    const std::pair<int, unsigned long> depths[] = {
        {1, 0x4000}, {2, 0x2000}, {4, 0x1000}, {8, 0x800}, {16, 0x400},
        {24, 0x200}, {32, 0x100}, {15, 0},     {0, 0},     {64, 0}};
    for (auto [bits, flag] : depths) EXPECT_EQ(DepthToDDBD(bits), flag) << bits;

    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    EXPECT_EQ(*FindD3DDevice(dd, 1), IID_IDirect3DRGBDevice);
    // A 15-bit screen has no flag, so no hardware device can draw on it.
    EXPECT_EQ(*FindD3DDeviceAtDepth(dd, 0, 15), IID_IDirect3DRGBDevice);
    // The reference points at a result that lasts only until the next device search, so no other
    // search may come before its use.
    const GUID& chosen = *FindD3DDeviceAtDepth(dd, 0, 24);
    EXPECT_EQ(chosen,
              IDirect3D::HasHardwareDevice() ? IID_IDirect3DHALDevice : IID_IDirect3DRGBDevice);
    EXPECT_EQ(dd->Release(), 0u);
}

}  // namespace
