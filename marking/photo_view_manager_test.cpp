/*
 * Drives PhotoViewManager against a real application frame with a 900 by 600 client and five small
 * grey photographs saved for each test. The grid arithmetic is checked alone first; the other
 * tests open windows through the manager, register them as the main view would, and then read back
 * frames, display bits, selections or the list of windows. Window work is partly queued, so the
 * event queue is drained between an action and the checks that depend on it. The frame, the
 * manager and the project share the photographs, which makes the order of setting up and taking
 * down matter.
 */
#include "marking/photo_view_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/marked_point.h"
#include "imaging/image.h"
#include "features/object_point.h"
#include "marking/display_list.h"
#include "marking/image_graphic_view.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/point_manager.h"
#include "marking/photo_window_test_support.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_rect.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"

namespace t = vantrel::testing;

namespace {

// The client is 900 by 600 in each case. Five windows need ceil(sqrt(5)) = 3 columns and 2 rows,
// so a cell is 300 by 300; seven need a third row, which brings the height down to 200. A count of
// 0 gives the same single full cell as 1.
TEST(PhotoViewManagerGrid, CellsOfOneToSevenWindows) {
    struct Case {
        int n, columns, rows, width, height;
    };
    const Case cases[] = {
        {1, 1, 1, 900, 600}, {2, 2, 1, 450, 600}, {3, 2, 2, 450, 300}, {4, 2, 2, 450, 300},
        {5, 3, 2, 300, 300}, {7, 3, 3, 300, 200}, {0, 1, 1, 900, 600},
    };
    for (const Case& c : cases) {
        PhotoViewManager::Grid g = PhotoViewManager::TileGrid(c.n, 900, 600);
        EXPECT_EQ(g.columns, c.columns) << c.n;
        EXPECT_EQ(g.rows, c.rows) << c.n;
        EXPECT_EQ(g.cellWidth, c.width) << c.n;
        EXPECT_EQ(g.cellHeight, c.height) << c.n;
    }
    // Reading order; half a pixel rounds up.
    VRect fifth = PhotoViewManager::TileGrid(5, 900, 600).Cell(4);
    // Index 4 in three columns is column 4 % 3 = 1 and row 4 / 3 = 1, one cell of 300 from either
    // edge.
    EXPECT_EQ(fifth.left, 300);
    EXPECT_EQ(fifth.top, 300);
    // Half of 901 is 450.5, which rounds up to 451.
    EXPECT_EQ(PhotoViewManager::TileGrid(2, 901, 600).cellWidth, 451);
}

// Members are destroyed in reverse order of declaration, so the manager would go before the frame;
// TearDown therefore drops the frame itself while the manager and the project are still there.
class PhotoViewManagerTest : public marktest::PhotoWindowTest {
  protected:
    PhotoViewManagerTest() : PhotoWindowTest("photo-view-manager-test") {}
    void SetUp() override {
        PhotoWindowTest::SetUp();
        // The agent is connected before the photographs are added, so the project has it from its
        // first change on.
        project.SetChangeAgent(&agent);
        points.SetChangeAgent(&agent);
        points.SetProject(&project);
        for (int i = 0; i < 5; ++i) {
            const std::string path = folder.file("photo" + std::to_string(i) + ".bmp");
            // The levels run from 40 to 200 and so fit a byte. A picture that cannot be saved ends
            // SetUp here, before a photograph without an image gets into the project.
            ASSERT_TRUE(marktest::SaveGreyPicture(path, kW, kH, 40 * i + 40));
            auto* photo = new Photograph(path.c_str());
            project.GetPhotoCollection()->AddPhotograph(photo);
            // A second list in the order of creation; OpenSeveral takes it as its argument and
            // Photo(i) indexes it.
            photos.add(photo);
        }
        frame = std::make_unique<VMdiAppView>(VFrame(0, 0, 1000, 700));
        frame->show();
        frame->setMdiClientRect(0, 0, 900, 600);
        manager.SetProject(&project);
        t::drain();
    }
    void TearDown() override {
        // The windows go first, while the photographs they show, the manager and the settings
        // still exist; the base class puts the earlier settings back last.
        frame.reset();
        agent.Commit();
        PhotoWindowTest::TearDown();
    }
    Photograph* Photo(int i) { return static_cast<Photograph*>(photos.idAt(i)); }
    // The windows the frame holds, each set up as the main view does.
    std::vector<MdiPhotoView*> Windows() {
        std::vector<MdiPhotoView*> out;
        // Children that are not photo windows are passed over. Calling this again registers
        // nothing twice, because AddWindow keeps a window it already has only once.
        for (VMdiView* child : frame->mdiChildren())
            if (auto* w = dynamic_cast<MdiPhotoView*>(child)) {
                manager.AddWindow(w);
                w->SetPointManager(&points);
                out.push_back(w);
            }
        return out;
    }
    // Without a point the point manager assigns one to the mark; with one, the mark joins it,
    // which is how a point comes to be marked on two photographs. Either way the mark has its
    // point before the photograph receives it.
    MarkedPoint* Mark(Photograph* photo, ObjectPoint* point, double x, double y) {
        auto* mark = new MarkedPoint(Point2DRandom(x, y), &agent, MarkedPoint::NormalMark);
        if (point)
            mark->SetObjectPoint(point);
        else
            points.AssignObjectPoint(mark);
        photo->AddMarkedPoint(mark);
        return mark;
    }

    static constexpr int kW = 120, kH = 90;
    ChangeAgent agent;
    Project project;
    PointManager points;
    VOrdCollect photos;
    std::unique_ptr<VMdiAppView> frame;
    PhotoViewManager manager;
};

TEST_F(PhotoViewManagerTest, OpenSeveralTilesFivePhotographsInThreeHundredPixelCells) {
    manager.OpenSeveral(&photos, frame.get(), &project, 1, 1);
    t::drain();
    std::vector<MdiPhotoView*> windows = Windows();
    // An assertion rather than an expectation, since the windows are indexed below.
    ASSERT_EQ(windows.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        MdiPhotoView* w = manager.FindWindow(Photo(i));
        ASSERT_NE(w, nullptr) << i;
        int x = 0, y = 0, width = 0, height = 0;
        w->getRel(x, y, width, height);
        // The fifth photograph, i = 4, belongs at x = 1 * 300 and y = 1 * 300.
        EXPECT_EQ(x, (i % 3) * 300) << i;
        EXPECT_EQ(y, (i / 3) * 300) << i;
        EXPECT_EQ(width, 300) << i;
        EXPECT_EQ(height, 300) << i;
        EXPECT_EQ(w->GetMarkPhotoView()->GetDisplayList()->GetVisibleBits(),
                  PhotoViewManager::kStartItemBits);
    }
    t::saveWindowPng(frame.get(), "photo_view_manager_open_all");

    // Again, with one window moved away and one minimised: no second
    // window, each back in its cell.
    windows[0]->moveResize(50, 60, 200, 150);
    windows[1]->minimize();
    t::drain();
    manager.OpenSeveral(&photos, frame.get(), &project, 1, 1);
    t::drain();
    // Still five children: the second call found every window by its photograph and only placed it
    // again.
    EXPECT_EQ(frame->mdiChildren().size(), 5u);
    EXPECT_FALSE(windows[1]->isIconic());
    int x = 0, y = 0, width = 0, height = 0;
    windows[0]->getRel(x, y, width, height);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(width, 300);
    // One photograph asked for again is raised, not opened twice.
    EXPECT_EQ(manager.OpenOrRaise(nullptr, Photo(2), frame.get(), &project, 0, 1), nullptr);
    EXPECT_EQ(frame->mdiChildren().size(), 5u);
}

TEST_F(PhotoViewManagerTest, VisibilityReachesOpenWindowsAndLaterOnesButResidualsOnlyOpenOnes) {
    MdiPhotoView* first = manager.OpenOrRaise(nullptr, Photo(0), frame.get(), &project, 0, 0);
    ASSERT_NE(first, nullptr);
    manager.AddWindow(first);
    // Registered twice on purpose: the count must stay 1, or each change would reach the window
    // twice.
    manager.AddWindow(first);
    EXPECT_EQ(manager.GetViews()->count(), 1);
    DisplayList* list = first->GetMarkPhotoView()->GetDisplayList();
    manager.SetVisible(kShowIds, 1);
    EXPECT_TRUE(list->GetVisibleBits() & kShowIds);
    // A bit in the asked state already: the windows are left alone.
    list->SetVisibleBits(list->GetVisibleBits() & ~kShowLines);
    // Lines are among the starting kinds, so the manager takes them as shown already. The bit was
    // cleared in the list behind its back; if the call went on to the windows, the bit would come
    // back.
    manager.SetVisible(kShowLines, 1);
    EXPECT_FALSE(list->GetVisibleBits() & kShowLines);
    manager.SetResidualDisplay(5, 1);
    EXPECT_TRUE(list->GetVisibleBits() & kShowResiduals);
    MdiPhotoView* second = manager.OpenOrRaise(nullptr, Photo(1), frame.get(), &project, 0, 0);
    ASSERT_NE(second, nullptr);
    // The second window takes its bits from the manager's remembered kinds. Ids were stored there
    // by SetVisible, while SetResidualDisplay changed the open windows and left only the factor,
    // 5, behind.
    const int bits = second->GetMarkPhotoView()->GetDisplayList()->GetVisibleBits();
    EXPECT_TRUE(bits & kShowIds);
    EXPECT_FALSE(bits & kShowResiduals);
    EXPECT_EQ(manager.GetResidualFactor(), 5);
}

// A window paints with the manager's kinds from its first paint on: with
// residual vectors hidden, opening it works out no point's position from its
// rays, which on a large project was most of Open All Photos.
TEST_F(PhotoViewManagerTest, AWindowsFirstPaintDrawsOnlyTheKindsTheManagerShows) {
    Photograph* const pair[2] = {Photo(0), Photo(1)};
    marktest::OrientPhotographs(project, pair);
    // The mark lies 10 pixels right of the middle of a 120 pixel picture, and its partner on the
    // other photograph 10 pixels left, so the two rays converge. On the 36 mm format that is 3 mm
    // at 50 mm focal length; with stations 2 m apart they meet about 16.7 m ahead.
    MarkedPoint* mark = Mark(Photo(0), nullptr, 70, 30);
    ObjectPoint* point = mark->GetObjectPoint();
    ASSERT_NE(point, nullptr);
    Mark(Photo(1), point, 50, 30);
    // Photographs take part in rays once their images are read.
    for (Photograph* photo : pair) photo->GetImage()->GetHandle();
    Point3DRandom before;
    // The test relies on GetPosition handing out the stored position without working it out, so
    // that a change between two readings shows that painting did the work.
    point->GetPosition(before);

    manager.OpenSeveral(&photos, frame.get(), &project, 0, 1);
    t::drain();
    ASSERT_EQ(Windows().size(), 5u);
    MdiPhotoView* window = manager.FindWindow(Photo(1));
    ASSERT_NE(window, nullptr);
    Point3DRandom after;
    point->GetPosition(after);
    // Compared for exact equality: an untouched position keeps its very value, whereas one worked
    // out from rays would hardly do so.
    EXPECT_EQ(after.x().Value(), before.x().Value());
    EXPECT_EQ(after.y().Value(), before.y().Value());
    EXPECT_EQ(after.z().Value(), before.z().Value());

    // Shown, the residual does need the point's position.
    manager.SetResidualDisplay(1, 1);
    window->GetMarkPhotoView()->GetImagePane()->RepaintAll();
    t::drain();
    point->GetPosition(after);
    // Y is the coordinate that tells, at about 16.7 - 10 = 6.7 m. The marks are symmetric about
    // the middle, so x comes out near 0 whether worked out or not.
    EXPECT_NE(after.y().Value(), before.y().Value());
}

TEST_F(PhotoViewManagerTest, TheSelectionOfAllWindowsHoldsEachPointOnce) {
    manager.OpenSeveral(&photos, frame.get(), &project, 0, 1);
    t::drain();
    std::vector<MdiPhotoView*> windows = Windows();
    ASSERT_EQ(windows.size(), 5u);
    MarkedPoint* a = Mark(Photo(0), nullptr, 20, 20);
    ObjectPoint* shared = a->GetObjectPoint();
    Mark(Photo(1), shared, 30, 30);
    MarkedPoint* b = Mark(Photo(1), nullptr, 60, 40);
    t::drain();
    // The flag is given to the point, and through it to its marks in both windows. With b that
    // makes three selected marks but two points.
    manager.SetPointFlag(shared, 1, kItemSelected);
    manager.SetPointFlag(b->GetObjectPoint(), 1, kItemSelected);
    std::unique_ptr<VOrdCollect> selected(manager.GetSelectedObjectPoints(0));
    ASSERT_EQ(selected->count(), 2);
    // The shared point comes first because the windows are gone through in their order and it is
    // marked on the first photograph.
    EXPECT_EQ(selected->idAt(0), shared);
    std::unique_ptr<VOrdCollect> normal(manager.GetSelectedPointsOfNormalMarks());
    EXPECT_EQ(normal->count(), 2);
    std::unique_ptr<VOrdCollect> curve(manager.GetSelectedPointsOfCurveMarks());
    // No selection gives an empty collection, not null, and the caller deletes it like the others.
    EXPECT_EQ(curve->count(), 0);
    manager.SetPointFlag(shared, 0, kItemSelected);
    selected.reset(manager.GetSelectedObjectPoints(0));
    EXPECT_EQ(selected->count(), 1);
}

TEST_F(PhotoViewManagerTest, APhotographThatLeavesTheProjectTakesItsWindowAlong) {
    MdiPhotoView* window = manager.OpenOrRaise(nullptr, Photo(3), frame.get(), &project, 0, 0);
    ASSERT_NE(window, nullptr);
    manager.AddWindow(window);
    // The photograph is taken out of the project's collection directly; the manager is not called
    // and has to learn of it from the collection's change notice.
    project.GetPhotoCollection()->GetPhotographs()->removeSame(Photo(3));
    t::drain();
    EXPECT_EQ(manager.GetViews()->count(), 0);
    EXPECT_TRUE(frame->mdiChildren().empty());
    // Takes the removal back, so the photograph is in the project again before TearDown commits.
    agent.Undo();
}

}  // namespace
