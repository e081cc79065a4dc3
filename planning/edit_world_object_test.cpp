#include "planning/edit_world_object.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "features/polygon_data.h"
#include "features/three_d_shape.h"
#include "model/shape_change.h"
#include "numerics/extents.h"
#include "planning/edit_plg_file_reader.h"
#include "planning/planner_test_support.h"
#include "planning/three_d_edit_shape.h"
#include "platform/testsupport/archive_bytes.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_point_array.h"
#include "services/change_agent.h"
#include "services/unsigned32_array.h"

namespace {

const char* const kBlock = VANTREL_PLANNING_TESTDATA "/block.plg";

// The z of the block's top face (face 1).
double TopZ(const EditWorldObject& world) {
    return world.GetShape()->GetFace(1)->GetVertex(0)->z();
}

Unsigned32Array Faces(std::initializer_list<std::uint32_t> indices) {
    Unsigned32Array faces;
    for (std::uint32_t i : indices) faces.append(i);
    return faces;
}

class EditWorldObjectTest : public ::testing::Test {
  protected:
    plannertest::ScopedSettings settings;
    ChangeAgent agent;
};

TEST_F(EditWorldObjectTest, ReaderTakesThePairSectionsAroundTheExtraPoints) {
    struct Row {
        const char* trailer;
        int links;
        int extras;
        int neighbours;
    } rows[] = {
        // A header announcing five pairs, three good lines and a blank one.
        {"links 5\n1 0\n2 3\n4 5\n\npoints 1\n1 2 3\nneighbours 1\n2 3\n", 3, 1, 1},
        {"links\npoints 0\nneighbours 2\n0 1\n", 0, 0, 1},
        {"links 1\n0 1\n", 1, 0, 0},
        {"", 0, 0, 0},
    };
    testsupport::TempFolder folder;
    const std::string head = "square 4 1\n0 0 0\n100 0 0\n100 0 100\n0 0 100\n0x1004 4 0 1 2 3\n";
    for (const Row& row : rows) {
        const std::string path = folder.file("square.plg");
        std::ofstream(path) << head << row.trailer;
        EditPlgFileReader reader(path.c_str());
        EXPECT_EQ(reader.GetLinkCount(), row.links) << row.trailer;
        EXPECT_EQ(reader.GetNumberOfExtraPoints(), row.extras) << row.trailer;
        EXPECT_EQ(reader.GetNeighbourCount(), row.neighbours) << row.trailer;
        int a = -1, b = -1;
        reader.GetLink(row.links, a, b);  // past the end
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
        delete reader.GetShape();
    }
}

TEST_F(EditWorldObjectTest, LoadingTakesLinksNeighboursAndOrientations) {
    EditWorldObject world(kBlock, &agent);
    ASSERT_NE(world.GetShape(), nullptr);
    EXPECT_EQ(world.GetShape()->GetNumFaces(), 6);
    ASSERT_EQ(world.GetLinkCount(), 1);
    EXPECT_EQ(world.GetLinks()->x(0), 1);
    EXPECT_EQ(world.GetLinks()->y(0), 0);
    ASSERT_NE(world.GetExtraPoints(), nullptr);
    EXPECT_EQ(world.GetExtraPoints()->count(), 1);
    const VOrdCollect* linked = world.GetShape()->GetFace(2)->GetLinkedPolygons();
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->idAt(0), world.GetShape()->GetFace(3));

    // Another kind of file leaves it without a shape.
    EditWorldObject text(VANTREL_PLANNING_TESTDATA "/block.txt", &agent);
    EXPECT_EQ(text.GetShape(), nullptr);

    // Turned and fitted: the block's 200 long side now fills a box 2 deep.
    Extents box(Point3DDouble(-1, -1, -1));
    box.Add(Point3DDouble(1, 1, 1));
    EditWorldObject fitted(kBlock, &agent, Point3DDouble(0, 0, 90), box);
    const Point3DDouble size = fitted.GetShape()->GetExtents().Size();
    EXPECT_NEAR(size.x(), 1, 1e-9);
    EXPECT_NEAR(size.y(), 2, 1e-9);
    EXPECT_NEAR(fitted.GetAngles().z(), 90, 1e-12);
}

TEST_F(EditWorldObjectTest, LinkedFacesDoNotPassEachOther) {
    struct Row {
        double dz;
        double topZ;
    } rows[] = {
        {-150, 100},  // through the bottom: the whole move is blocked
        {-50, 50},    // short of it
        {30, 130},    // away from it
    };
    for (const Row& row : rows) {
        EditWorldObject world(kBlock, nullptr);
        world.MoveFace(Faces({1}), Point3DDouble(0, 0, row.dz));
        EXPECT_DOUBLE_EQ(TopZ(world), row.topZ) << row.dz;
    }

    // A face that lies in its linked face's plane cannot leave it.
    EditWorldObject flat(kBlock, nullptr);
    flat.MoveFace(Faces({1}), Point3DDouble(0, 0, -100));
    EXPECT_DOUBLE_EQ(TopZ(flat), 0);
    flat.MoveFace(Faces({1}), Point3DDouble(0, 0, 10));
    EXPECT_DOUBLE_EQ(TopZ(flat), 0);

    // Nothing moves without a selection, or while the object is locked.
    EditWorldObject locked(kBlock, nullptr);
    locked.MoveFace(Faces({}), Point3DDouble(0, 0, 10));
    locked.SetLayoutFlag(1);
    locked.MoveFace(Faces({1}), Point3DDouble(0, 0, 10));
    EXPECT_DOUBLE_EQ(TopZ(locked), 100);
}

TEST_F(EditWorldObjectTest, TwoMovesAreOneShapeChangeAndUndoTakesBothBack) {
    EditWorldObject world(kBlock, &agent);
    world.MoveFace(Faces({1}), Point3DDouble(0, 0, 20));
    world.MoveFace(Faces({1}), Point3DDouble(0, 0, 30));
    EXPECT_DOUBLE_EQ(TopZ(world), 150);
    EXPECT_EQ(agent.PendingCount(), 1);
    agent.Undo();
    EXPECT_DOUBLE_EQ(TopZ(world), 100);
    // The undo recorded the shape it replaced: a second undo redoes.
    EXPECT_EQ(agent.PendingCount(), 1);
    agent.Undo();
    EXPECT_DOUBLE_EQ(TopZ(world), 150);
    agent.Commit();
    // After the commit the next move starts a new snapshot.
    world.MoveFace(Faces({1}), Point3DDouble(0, 0, -10));
    EXPECT_EQ(agent.PendingCount(), 1);
    agent.Commit();
}

TEST_F(EditWorldObjectTest, PickFindsEdgeOnFacesAcrossTheView) {
    EditWorldObject world(kBlock, nullptr);
    const ThreeDShape* shape = world.GetShape();
    struct Row {
        Point3DDouble point;
        Point3DDouble direction;
        int face;  // -1: none
    } rows[] = {
        // Along z only x and y count: the front face, seen edge-on.
        {{100, 0.5, 50}, {0, 0, 1}, 2},
        {{100, 0.5, 5000}, {0, 0, 1}, 2},
        // The top face faces a view along z: it is never picked there.
        {{100, 50, 100}, {0, 0, 1}, -1},
        {{100, 2, 50}, {0, 0, 1}, -1},
        // Along x: y and z count.
        {{-40, 50, 99.5}, {1, 0, 0}, 1},
    };
    for (const Row& row : rows) {
        std::unique_ptr<VOrdCollect> picked(world.PickFace(row.point, row.direction, 1.0));
        if (row.face < 0) {
            EXPECT_EQ(picked->count(), 0) << row.point.y();
            continue;
        }
        ASSERT_GE(picked->count(), 1);
        EXPECT_EQ(picked->idAt(0), shape->GetFace(row.face));
    }
    // The front face comes with its neighbour, the back one.
    std::unique_ptr<VOrdCollect> picked(world.PickFace({100, 0.5, 50}, {0, 0, 1}, 1.0));
    ASSERT_EQ(picked->count(), 2);
    EXPECT_EQ(picked->idAt(1), shape->GetFace(3));
}

TEST_F(EditWorldObjectTest, ArchiveKeepsTheLinksAndTheOrigin) {
    EditWorldObject world(kBlock, nullptr);
    testsupport::ArchiveBytes archive;
    const testsupport::Bytes bytes = archive.write(world);
    std::unique_ptr<VObject> read(archive.read(bytes));
    auto* back = dynamic_cast<EditWorldObject*>(read.get());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetLinkCount(), 1);
    EXPECT_EQ(back->GetLinks()->x(0), 1);
    EXPECT_EQ(back->GetShape()->GetNumFaces(), 6);

    // The edit shape keeps the point it is placed at.
    ThreeDEditShape edit("edit.plg", 1, 2, 3);
    const testsupport::Bytes shapeBytes = archive.write(edit);
    std::unique_ptr<VObject> shapeBack(archive.read(shapeBytes));
    auto* shapeRead = dynamic_cast<ThreeDEditShape*>(shapeBack.get());
    ASSERT_NE(shapeRead, nullptr);
    EXPECT_DOUBLE_EQ(shapeRead->GetOrigin().z(), 3);
}

}  // namespace
