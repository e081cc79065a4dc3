/*
 * Checks the layout's render store against a fixture layout with three stations, one restriction
 * plane and a block as world object. The tests compare the store's tables with the objects really
 * present in the render list, then change the layout or the selection and look at both again. Kept
 * symbols are recognised by their addresses, which shows whether a rebuild reused them or made new
 * ones.
 */
#include "planning/layout_render_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "features/three_d_shape.h"
#include "numerics/extents.h"
#include "planning/camera_stn_render_store.h"
#include "planning/center_point.h"
#include "planning/planner_test_support.h"
#include "planning/three_d_shape_render_object.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/views/v_ord_collect.h"

namespace {

namespace fs = std::filesystem;

class LayoutRenderStoreTest : public ::testing::Test {
  protected:
    // Counts what the render list holds, not what the tables say, so a symbol dropped from a table
    // but left in the list shows up.
    int KernelObjects(const RenderStore& store) const {
        return static_cast<int>(store.GetRenderList()->GetObjectList()->objects.size());
    }

    // Members are built in this order and destroyed in reverse, so the settings are in place
    // before the fixture is made and outlast it.
    plannertest::ScopedSettings settings;
    plannertest::LayoutFixture fixture;
};

TEST_F(LayoutRenderStoreTest, BuildDrawsTheWorldEveryStationAndFlagsEveryPlane) {
    LayoutRenderStore store(&fixture.layout);
    // The world object and three station symbols.
    EXPECT_EQ(KernelObjects(store), 4);
    ASSERT_NE(store.GetStationTable(), nullptr);
    EXPECT_EQ(store.GetStationTable()->size(), 3u);
    ASSERT_NE(store.GetRestrictionTable(), nullptr);
    EXPECT_EQ(store.GetRestrictionTable()->size(), 1u);
    // The layout's extents: y from -350 to 450 is the largest.
    EXPECT_DOUBLE_EQ(store.GetRenderList()->GetScale(), 250000.0 / 800);
    std::int32_t x, y, z;
    const std::int32_t radius = store.GetWorldBounds(x, y, z);
    // The block's middle in kernel axes (x, z, y).
    const double scale = store.GetRenderList()->GetScale();
    // The scale is 312.5, so the centre (100, 50, 50) becomes (31250, 15625, 15625). The bounds
    // are integers, hence the tolerance of 1.
    EXPECT_NEAR(x, 100 * scale, 1);
    EXPECT_NEAR(y, 50 * scale, 1);
    EXPECT_NEAR(z, 50 * scale, 1);
    // The radius is half the diagonal of a 200 by 100 by 100 block: about 122.47, or some 38273 in
    // kernel units.
    EXPECT_NEAR(radius, std::sqrt(100 * 100 + 50 * 50 + 50 * 50) * scale, 2);
}

TEST_F(LayoutRenderStoreTest, WithoutStationsTheWorldsExtentsAreTripled) {
    // The stations behind a removed one move up, so index 0 is taken until it gives null.
    while (fixture.layout.GetStation(0) != nullptr) {
        CameraStation* station = fixture.layout.GetStation(0);
        fixture.layout.RemoveStation(station);
        fixture.agent.Commit();
    }
    LayoutRenderStore store(&fixture.layout);
    EXPECT_EQ(store.HasStationSymbols(), 0);
    // The block's longest side of 200 is tripled to 600; untripled, the scale would be 1250.
    EXPECT_DOUBLE_EQ(store.GetRenderList()->GetScale(), 250000.0 / 600);
}

TEST_F(LayoutRenderStoreTest, RebuildReadsTheSymbolFileOnlyForNewStations) {
    testsupport::TempFolder folder;
    fs::copy_file(VANTREL_PLANNING_DATA "/camera.plg", folder.file("camera.plg"));
    // The default constructor reads no symbol yet, which leaves time to name the temporary folder
    // before Build.
    LayoutRenderStore store;
    store.SetPlgPath(folder.path());
    store.SetCameraLayout(&fixture.layout);
    store.Build();
    ThreeDShapeRenderObject* kept = store.SymbolOf(fixture.layout.GetStation(1));
    RenderKernelObject* keptObject = kept->GetKernelObject();

    // Without the file, a rebuild of the same stations still works: it
    // re-places their symbols.
    fs::remove(folder.file("camera.plg"));
    CameraStation* removed = fixture.layout.GetStation(0);
    // The removal is not committed until the end of the test, so the pointer can still be used to
    // ask for the symbol.
    fixture.layout.RemoveStation(removed);
    store.Rebuild();
    EXPECT_EQ(store.GetStationTable()->size(), 2u);
    // The station that was at index 1 is now at index 0 and must still have the same symbol.
    EXPECT_EQ(store.SymbolOf(fixture.layout.GetStation(0)), kept);
    EXPECT_EQ(kept->GetKernelObject(), keptObject);
    EXPECT_EQ(store.SymbolOf(removed), nullptr);
    EXPECT_EQ(KernelObjects(store), 3);

    // A new station needs the file, once.
    CameraStation* added = fixture.AddStation(Point3DDouble(0, 0, 400), Point3DDouble(0, 0, 0));
    // The symbols that stay have been dealt with by the time the read fails, so the store can
    // simply be rebuilt once the file is back.
    EXPECT_THROW(store.Rebuild(), CFileException);
    fs::copy_file(VANTREL_PLANNING_DATA "/camera.plg", folder.file("camera.plg"));
    store.Rebuild();
    EXPECT_NE(store.SymbolOf(added), nullptr);
    EXPECT_EQ(store.SymbolOf(fixture.layout.GetStation(0)), kept);
    // The world object and three symbols: the failed attempt has left nothing extra in the list.
    EXPECT_EQ(KernelObjects(store), 4);
    fixture.agent.Commit();  // deletes the removed station
}

TEST_F(LayoutRenderStoreTest, PlaneSelectionsLastAcrossRebuild) {
    LayoutRenderStore store(&fixture.layout);
    store.SelectRestriction(fixture.plane);
    auto* second = new RestrictionPlane(Point3DDouble(0, 0, 200), Point3DDouble(0, 0, -1),
                                        &fixture.agent, &fixture.layout);
    fixture.layout.AddRestrictionPlane(second);
    store.Rebuild();
    // The getter returns a new collection, which the pointer frees; the planes in it are not
    // freed.
    std::unique_ptr<VOrdCollect> selected(store.GetSelectedRestrictions());
    ASSERT_EQ(selected->count(), 1);
    EXPECT_EQ(selected->idAt(0), fixture.plane);
    EXPECT_EQ(store.GetRestrictionTable()->size(), 2u);

    fixture.layout.RemoveRestrictionPlane(fixture.plane);
    store.Rebuild();
    selected.reset(store.GetSelectedRestrictions());
    // The removed plane takes its selection with it, and the second plane does not inherit it.
    EXPECT_EQ(selected->count(), 0);
    EXPECT_EQ(store.GetRestrictionTable()->size(), 1u);
    fixture.agent.Commit();  // deletes the removed plane
}

TEST_F(LayoutRenderStoreTest, ToggledOffSymbolLeavesTheSelectionButNotTheMarker) {
    LayoutRenderStore store(&fixture.layout);
    CameraStation* station = fixture.layout.GetStation(2);
    // A second RenderObject on the same kernel object acts as a pick would, so the store has to
    // match by kernel object.
    RenderObject probe(store.SymbolOf(station)->GetKernelObject());
    EXPECT_EQ(store.SelectSymbol(&probe, 1), 1);
    std::unique_ptr<VOrdCollect> selected(store.GetSelectedStations());
    ASSERT_EQ(selected->count(), 1);
    EXPECT_EQ(selected->idAt(0), station);
    ASSERT_NE(store.GetTargetMarker(), nullptr);
    EXPECT_DOUBLE_EQ(store.GetTargetMarker()->GetEndPoint().y(), 450);
    EXPECT_DOUBLE_EQ(store.GetTargetMarker()->GetTargetPoint().x(), 100);

    // The result says that a symbol was hit, not that it is now selected, so it is 1 for switching
    // off too.
    EXPECT_EQ(store.SelectSymbol(&probe, 1), 1);
    selected.reset(store.GetSelectedStations());
    EXPECT_EQ(selected->count(), 0);
    EXPECT_NE(store.GetTargetMarker(), nullptr);

    // The world object is no station symbol.
    RenderObject world(store.GetWorldRenderObject()->GetKernelObject());
    EXPECT_EQ(store.SelectSymbol(&world, 1), 0);
    store.DeselectAll();
    EXPECT_EQ(store.GetTargetMarker(), nullptr);
}

TEST_F(LayoutRenderStoreTest, StationStoreDrawsItsStationAndEveryPlane) {
    CameraStation* own = fixture.layout.GetStation(1);
    // This store draws one station of the three but still flags the plane.
    CameraStnRenderStore store(own, &fixture.layout);
    ASSERT_EQ(store.GetStationTable()->size(), 1u);
    EXPECT_NE(store.SymbolOf(own), nullptr);
    EXPECT_EQ(store.GetRestrictionTable()->size(), 1u);
    // The origin and the station at (-250, -350, 300): 350 is the largest.
    EXPECT_DOUBLE_EQ(store.GetRenderList()->GetScale(), 250000.0 / 350);
    // A rebuild keeps to the one station.
    store.Rebuild();
    EXPECT_EQ(store.GetStationTable()->size(), 1u);
    // A further symbol, or a world object left behind by the rebuild, would raise the count above
    // 2.
    EXPECT_EQ(KernelObjects(store), 2);
}

}  // namespace
