/*
 * Draws whole scenes through PortRenderDevice into a bitmap and compares them with stored golden
 * images. The first test builds its scene by hand in an empty store, the second takes a fixture
 * layout through LayoutRenderStore. Both end in ExpectFrameMatches, which draws the frame, writes
 * it out as a PNG through SavePng, reads it back and counts the differences.
 */
#include "planning/port_render_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "numerics/extents.h"
#include "planning/planner_test_support.h"
#include "planning/layout_render_store.h"
#include "planning/layout_view_point.h"
#include "planning/polar_view_point.h"
#include "planning/render_object.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_port.h"

namespace {

namespace t = vantrel::testing;

// A render object loaded from a PLG file.
std::unique_ptr<RenderObject> LoadPlg(const std::string& path) {
    std::ifstream in(path);
    RenderKernelObject* object = renderKernelLoadObject(in);
    // A null result from the kernel loader is passed on as a null pointer, which the caller has to
    // test before using the object.
    return object != nullptr ? std::make_unique<RenderObject>(object) : nullptr;
}

// A box of the given size at the origin, each face in its own colour word.
std::unique_ptr<RenderObject> Box(double sx, double sy, double sz, double scale) {
    auto box = std::make_unique<RenderObject>(scale);
    box->Create(8, 6);
    for (int i = 0; i < 8; ++i) {
        std::int32_t x, y, z;
        // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
        // therefore (sx, 0, sz).
        RenderObject::ToKernel(Point3DDouble((i & 1) ? sx : 0, (i & 2) ? sy : 0, (i & 4) ? sz : 0),
                               scale, x, y, z);
        box->AddVertex(x, y, z);
    }
    // Each row walks round the edge of one face, which is why the first reads 0, 1, 3, 2: in the
    // order 0, 1, 2, 3 the outline would cross itself. The rows are the faces at z = 0, z = sz, y
    // = 0, y = sy, x = 0 and x = sx.
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    const std::uint32_t colours[6] = {0x20A0, 0x20C8, 0x1004, 0x1007, 0x1005, 0x3006};
    for (int f = 0; f < 6; ++f) box->AddPolygon(4, colours[f], faces[f]);
    box->Finish();
    return box;
}

void SavePng(const VBitMap& bitmap, const std::string& ppm, const std::string& png) {
    std::ofstream out(ppm, std::ios::binary);
    // A binary PPM is a short text header followed by three bytes per pixel, row by row, so it can
    // be written without an image library.
    out << "P6\n" << bitmap.width() << " " << bitmap.height() << "\n255\n";
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const VColor c = bitmap.pixel(x, y);
            out.put(static_cast<char>(c.red())).put(static_cast<char>(c.green()));
            out.put(static_cast<char>(c.blue()));
        }
    // The file has to be closed before convert starts, or the last buffered bytes might not be on
    // disk yet.
    out.close();
    // The PNG24 prefix makes convert write plain 24-bit RGB, where it could otherwise pick a
    // palette for a frame with few colours.
    ASSERT_EQ(std::system(("convert '" + ppm + "' PNG24:'" + png + "'").c_str()), 0);
}

// Draws the view point into a 320 x 240 bitmap, saves it as
// $VANTREL_TEST_OUTPUT/planning-<golden> and compares it with the golden
// image pixel by pixel.
void ExpectFrameMatches(RenderViewPoint& viewPoint, const std::string& golden) {
    VBitMap bitmap(320, 240, VColor(255, 255, 255));
    {
        // The inner block ends the device and the port before the bitmap's pixels are read.
        VPort port(&bitmap);
        ASSERT_TRUE(port.open());
        PortRenderDevice device(port, 320, 240);
        viewPoint.Draw(device);
        port.close();
    }
    // Only the intermediate PPM goes into the temporary folder. The PNG goes to the output folder,
    // or to the current directory when the variable is unset, so that it can be looked at after a
    // failure.
    testsupport::TempFolder folder;
    const char* outputFolder = std::getenv("VANTREL_TEST_OUTPUT");
    const std::string shot =
        std::string(outputFolder != nullptr ? outputFolder : ".") + "/planning-" + golden;
    std::system(
        ("mkdir -p '" + std::string(outputFolder != nullptr ? outputFolder : ".") + "'").c_str());
    SavePng(bitmap, folder.file("frame.ppm"), shot);

    // The frame is read back from its PNG, so both images come through the same reader.
    const t::PngPixels got = t::readPng(shot);
    const t::PngPixels want = t::readPng(std::string(VANTREL_PLANNING_TESTDATA "/") + golden);
    ASSERT_FALSE(want.empty()) << "golden image missing; this run's frame is " << shot;
    // Equal sizes are required first, because the loop below indexes both pixel arrays with the
    // range of one.
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int differ = 0;
    // There is no tolerance: a single differing colour value fails the test.
    for (std::size_t i = 0; i < got.rgb.size(); ++i) differ += got.rgb[i] != want.rgb[i];
    EXPECT_EQ(differ, 0) << shot;
}

// A layout of a world object, three camera stations aimed at it and a
// restriction plane under it, drawn by the kernel into a bitmap.
TEST(PortRenderDevice, LayoutFrameMatchesItsGoldenImage) {
    plannertest::ScopedSettings settings;
    plannertest::EmptyStore store;
    RenderList& list = *store.GetRenderList();
    Extents extents(Point3DDouble(-4, -4, 0));
    extents.Add(Point3DDouble(4, 4, 2));
    // The box spans 8 units in x and y, its longest sides, and 8 * 31250 = 250000 kernel units.
    list.SetScale(extents);  // 31250 per unit

    // The list is handed references, so this vector keeps the objects alive until the frame is
    // drawn.
    std::vector<std::unique_ptr<RenderObject>> objects;
    objects.push_back(Box(2, 1.5, 1, list.GetScale()));
    // Half the box's width and depth are subtracted, which centres it on the origin in x and y
    // with its base at z = 0.
    list.Add(*objects.back(), Point3DDouble(-1, -0.75, 0));

    auto plane = std::make_unique<RenderObject>(list.GetScale());
    plane->Create(4, 1);
    // The plane lies 0.01 below the base of the box, so the two surfaces do not coincide.
    for (const auto& corner : {Point3DDouble(-3.5, -3.5, -0.01), Point3DDouble(3.5, -3.5, -0.01),
                               Point3DDouble(3.5, 3.5, -0.01), Point3DDouble(-3.5, 3.5, -0.01)}) {
        std::int32_t x, y, z;
        RenderObject::ToKernel(corner, list.GetScale(), x, y, z);
        plane->AddVertex(x, y, z);
    }
    const int quad[] = {0, 1, 2, 3};
    plane->AddPolygon(4, 0x2060, quad);
    plane->Finish();
    list.Add(*plane, Point3DDouble(0, 0, 0));
    // The move comes last because the pointer is empty after it.
    objects.push_back(std::move(plane));

    const Point3DDouble stations[] = {{3, -3, 1.5}, {-3, -3, 2}, {0, 3.2, 1}};
    for (const Point3DDouble& at : stations) {
        auto camera = LoadPlg(VANTREL_PLANNING_DATA "/camera.plg");
        ASSERT_NE(camera, nullptr);
        camera->ScaleVertices(10.0);
        // The direction runs from the station to (0, 0, 0.5), the same point the view is centred
        // on. For the station (3, -3, 1.5) it is (-3, 3, -1).
        Point3DDouble towardCentre(-at.x(), -at.y(), 0.5 - at.z());
        list.AddPlaced(*camera, at, towardCentre);
        objects.push_back(std::move(camera));
    }

    PolarViewPoint viewPoint(&store, 320, 240);
    // The distance is in kernel units: 600000 / 31250 is 19.2 model units.
    viewPoint.SetDistance(600000);
    viewPoint.SetAzimuth(-30);
    viewPoint.SetElevation(35);
    viewPoint.SetCentre(Point3DDouble(0, 0, 0.5));
    viewPoint.SetZoom(0.55);

    ExpectFrameMatches(viewPoint, "layout-frame.png");
}

// The fixture layout through its render store and the layout view point:
// the block, three station symbols (one selected, with its target marker)
// and the floor's restriction line, from the side.
TEST(PortRenderDevice, LayoutStoreFrameMatchesItsGoldenImage) {
    plannertest::ScopedSettings settings;
    plannertest::LayoutFixture fixture;
    // The fixture is declared before the store that receives its layout's address, so it is
    // destroyed after it.
    LayoutRenderStore store(&fixture.layout);
    // Station 0 is both selected and given the target marker; the two Show calls further down ask
    // the view point for the restriction and the marker.
    store.SelectStation(fixture.layout.GetStation(0));
    store.SetTargetMarker(fixture.layout.GetStation(0));
    store.SelectRestriction(fixture.plane);
    LayoutViewPoint viewPoint(&store, 320, 240);
    viewPoint.SetParallel(1);
    viewPoint.SetDistance(1000000);
    viewPoint.SetAzimuth(-30);
    viewPoint.SetCentre(Point3DDouble(100, 50, 100));
    viewPoint.SetZoom(0.35);
    viewPoint.ShowRestrictions(1);
    viewPoint.ShowTargetMarker(1);
    ExpectFrameMatches(viewPoint, "layout-store-frame.png");
}

}  // namespace
