/*
 * Checks which parts of a small project get render objects, and how those objects come and go. The
 * fixture builds the project first; each test then constructs a store on it, which draws at once,
 * and compares the tables and the render list. The last test uses an empty project instead.
 */
#include "planning/project_render_store.h"

#include <gtest/gtest.h>

#include <memory>

#include "features/feature_collection.h"
#include "features/line.h"
#include "features/object_point.h"
#include "model/project.h"
#include "numerics/point_3d_random.h"
#include "planning/planner_test_support.h"
#include "planning/point_render_object.h"
#include "planning/selection_iterator.h"
#include "platform/views/v_ord_collect.h"

namespace {

// Points 1 and 2 are control points with positions, point 3 has none; line
// A joins 1 and 2, line B joins 2 and 3.
class ProjectRenderStoreTest : public ::testing::Test {
  protected:
    ProjectRenderStoreTest() {
        for (int i = 0; i < 3; ++i) {
            points[i] = new ObjectPoint(project.GetObjectPoints(), i + 1, nullptr);
            project.GetObjectPoints()->add(points[i]);
        }
        for (int i = 0; i < 2; ++i) {
            points[i]->SetControl(1, nullptr);
            // Puts point 1 at (0, 0, 0) and point 2 at (2, 5, 5); the loop stops before point 3,
            // which stays without a position.
            points[i]->SetApproximation(Point3DRandom(2.0 * i, 5.0 * i, 5.0 * i));
        }
        lineA = AddLine(points[0], points[1]);
        lineB = AddLine(points[1], points[2]);
    }
    Line* AddLine(ObjectPoint* a, ObjectPoint* b) {
        auto* line = new Line(nullptr, Line::kMarked);
        line->AddObjectPoint(a);
        line->AddObjectPoint(b);
        // The line has to be in the project's features, as that is where the store looks for it.
        project.GetFeatures()->add(line);
        return line;
    }

    // The settings are declared first, so they are in place before the project is built and
    // outlast it.
    plannertest::ScopedSettings settings;
    Project project;
    ObjectPoint* points[3] = {};
    Line* lineA = nullptr;
    Line* lineB = nullptr;
};

TEST_F(ProjectRenderStoreTest, PointsAndLinesWithPositionsAreDrawn) {
    ProjectRenderStore store(&project);
    EXPECT_EQ(store.PointCount(), 2);
    EXPECT_EQ(store.LineCount(), 1);
    EXPECT_NE(store.FindFeature(lineA), nullptr);
    // A line whose points lack positions is not drawn.
    EXPECT_EQ(store.FindFeature(lineB), nullptr);
    EXPECT_EQ(store.AddFeature(lineB), 0);
    // Extents of (2, 5, 5): the largest, 5, takes the layout scale.
    EXPECT_DOUBLE_EQ(store.GetRenderList()->GetScale(), 50000.0);
    // Two points and line A make three objects.
    EXPECT_EQ(store.GetRenderList()->GetObjectList()->objects.size(), 3u);

    // While lines are hidden a line is offered to the surfaces: not one.
    store.SetShowLines(0).SetShowSurfaces(1);
    EXPECT_EQ(store.AddFeature(lineA), 0);
}

TEST_F(ProjectRenderStoreTest, APointThatLosesItsPositionLeaves) {
    ProjectRenderStore store(&project);
    points[1]->SetControl(0, nullptr);
    points[1]->SetProcessed(0);
    // Both flags are cleared above; this makes sure the point really has no position before the
    // store is asked to react.
    ASSERT_FALSE(points[1]->HasApproximation(0));
    // The one call takes out point 2 and, through the feature search, line A as well. Of the three
    // objects only point 1 is left.
    store.UpdatePoint(points[1]);
    EXPECT_EQ(store.FindPoint(points[1]), nullptr);
    EXPECT_EQ(store.FindFeature(lineA), nullptr);
    EXPECT_EQ(store.GetRenderList()->GetObjectList()->objects.size(), 1u);
    EXPECT_EQ(store.RemovePoint(points[0]), 1);
    // The entry went with the first removal, so the second finds nothing and returns 0.
    EXPECT_EQ(store.RemovePoint(points[0]), 0);
}

TEST_F(ProjectRenderStoreTest, SelectionStatesAndRebuild) {
    ProjectRenderStore store(&project);
    store.SetPointState(points[0], PointRenderObject::kSelected, 1);
    // The mask is needed because the state can hold other bits too: it starts as kNone, which is 1
    // and not 0.
    EXPECT_EQ(static_cast<PointRenderObject*>(store.FindPoint(points[0]))->GetState() &
                  PointRenderObject::kSelected,
              PointRenderObject::kSelected);
    // A rebuild makes a new render list.
    const RenderList* before = store.GetRenderList();
    store.Rebuild();
    EXPECT_NE(store.GetRenderList(), before);
    EXPECT_EQ(store.PointCount(), 2);

    // Nothing selected: the iterator ends at once.
    RenderObject* first = store.FindPoint(points[0]);
    VOrdCollect objects;
    objects.add(first);
    objects.add(store.FindPoint(points[1]));
    SelectionIterator none(objects);
    EXPECT_EQ(none.Next(), nullptr);
    // Only the first of the two objects is highlighted, so a new iterator must return it once and
    // pass over the other.
    first->Highlight();
    SelectionIterator one(objects);
    EXPECT_EQ(one.Next(), first);
    EXPECT_EQ(one.Next(), nullptr);
}

TEST(ProjectRenderStore, AProjectWithoutPointsLeavesTheScaleUnset) {
    plannertest::ScopedSettings settings;
    Project project;
    ProjectRenderStore store(&project);
    // With no points Build skips SetScale, and the list keeps the -1 it started with.
    EXPECT_DOUBLE_EQ(store.GetRenderList()->GetScale(), -1.0);
    EXPECT_EQ(store.PointCount(), 0);
}

}  // namespace
