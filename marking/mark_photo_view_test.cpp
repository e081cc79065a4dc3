#include "marking/mark_photo_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/marked_point.h"
#include "features/object_point.h"
#include "imaging/image.h"
#include "marking/display_list.h"
#include "marking/image_graphic_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/point_manager.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_notifier.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"
#include "services/preferences.h"

namespace t = vantrel::testing;

namespace {

class MarkPhotoViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prefs = std::make_unique<Preferences>(folder.file("settings.ini").c_str());
        previousPrefs = Preferences::Install(prefs.get());
        VNotifier::instance()->enableMouseMoves(1);
        std::string path = folder.file("grey.bmp");
        Image picture(kW, kH, 0);
        std::vector<unsigned char> row(3 * kW, 128);
        for (int y = 0; y < kH; ++y) picture.SetRow(y, -1, row.data());
        picture.SetFileName(path.c_str());
        ASSERT_EQ(picture.Save(-1, 95), 0);
        photo = new Photograph();
        photo->SetFileName(path.c_str());
        photo->SetNumber(1);
        project.GetPhotoCollection()->AddPhotograph(photo);
        project.SetChangeAgent(&agent);
        manager.SetChangeAgent(&agent);
        manager.SetNewPointStdDev(3.0);
        manager.SetProject(&project);
        window = std::make_unique<VView>(VFrame(30, 30, kW + 20, kH + 20), nullptr);
        window->show();
        t::drain();
        view = new MarkPhotoView(photo, &project, window.get(), 0, 0);
        view->SetPointManager(&manager);
        t::drain();
        view->FitZoom(kW + 1, kH + 1);
        t::drain();
    }
    void TearDown() override {
        window.reset();
        agent.Commit();
        Preferences::Install(previousPrefs);
    }

    Point2DDouble PhotoAt(int x, int y) const {
        Point2DDouble q(0, 0);
        view->GetImagePane()->ViewToPhoto(Point2DDouble(x, y), q);
        return q;
    }
    static Point2DDouble Where(MarkedPoint* mark) {
        Point2DRandom p;
        mark->GetPosition(p);
        return Point2DDouble(p.x().getValue(), p.y().getValue());
    }
    MarkedPoint* MarkAt(int index) {
        return static_cast<MarkedPoint*>(photo->GetMarkedPoints()->idAt(index));
    }
    int Marks() { return photo->GetMarkedPoints()->count(); }
    int Points() { return project.GetObjectPoints()->count(); }

    static constexpr int kW = 220, kH = 120;
    testsupport::TempFolder folder{"mark-photo-view-test"};
    std::unique_ptr<Preferences> prefs;
    Preferences* previousPrefs = nullptr;
    ChangeAgent agent;
    Project project;
    PointManager manager;
    Photograph* photo = nullptr;  // the project's
    std::unique_ptr<VView> window;
    MarkPhotoView* view = nullptr;
};

TEST_F(MarkPhotoViewTest, APressMarksAPointThatUndoTakesBack) {
    view->SetMode(PhotoViewMode::MarkPoints);
    project.SetLastPointId(41);
    t::click(view, 60, 40);
    t::drain();
    ASSERT_EQ(Marks(), 1);
    ASSERT_EQ(Points(), 1);
    MarkedPoint* mark = MarkAt(0);
    ObjectPoint* point = mark->GetObjectPoint();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetId(), 42);
    EXPECT_EQ(project.GetObjectPoints()->idAt(0), point);
    EXPECT_FALSE(point->HasApproximation());
    Point3DRandom xyz;
    point->GetPosition(xyz);
    for (const RandomVariable* c : {&xyz.x(), &xyz.y(), &xyz.z()}) {
        EXPECT_EQ(c->getValue(), 0.0);
        EXPECT_DOUBLE_EQ(c->variance(), 9.0);
    }
    Point2DDouble q = PhotoAt(60, 40);
    EXPECT_NEAR(Where(mark).x(), q.x(), 1e-9);
    EXPECT_NEAR(Where(mark).y(), q.y(), 1e-9);
    EXPECT_EQ(view->GetDisplayList()->PointItems().size(), 1u);
    t::saveWindowPng(view->GetImagePane(), "mark_photo_view_one_mark");

    // A press on the mark makes no second one.
    t::click(view, 61, 40);
    t::drain();
    EXPECT_EQ(Marks(), 1);
    EXPECT_EQ(Points(), 1);

    // A second mark is a second action: one undo takes back only it.
    t::click(view, 150, 80);
    t::drain();
    ASSERT_EQ(Marks(), 2);
    EXPECT_EQ(MarkAt(1)->GetObjectPoint()->GetId(), 43);
    agent.Undo();
    t::drain();
    EXPECT_EQ(Marks(), 1);
    EXPECT_EQ(Points(), 1);
    EXPECT_EQ(view->GetDisplayList()->PointItems().size(), 1u);
}

TEST_F(MarkPhotoViewTest, UndoOfTheFirstPressLeavesNoMarkNoPointNoItem) {
    view->SetMode(PhotoViewMode::MarkPoints);
    t::click(view, 60, 40);
    t::drain();
    ASSERT_EQ(Marks(), 1);
    agent.Undo();
    t::drain();
    EXPECT_EQ(Marks(), 0);
    EXPECT_EQ(Points(), 0);
    EXPECT_TRUE(view->GetDisplayList()->PointItems().empty());
}

TEST_F(MarkPhotoViewTest, ADragOfFivePixelsMovesTheMarkAndFourDoNot) {
    view->SetMode(PhotoViewMode::MarkPoints);
    t::click(view, 60, 40);
    t::drain();
    ASSERT_EQ(Marks(), 1);
    MarkedPoint* mark = MarkAt(0);
    const Point2DDouble start = Where(mark);
    view->SetMode(PhotoViewMode::Select);

    t::mouseDown(view, 60, 40);
    t::mouseMove(view, 64, 40, true);
    t::mouseUp(view, 64, 40);
    t::drain();
    EXPECT_TRUE(view->HasSelection());
    EXPECT_NEAR(Where(mark).x(), start.x(), 1e-9);

    t::mouseDown(view, 60, 40);
    t::mouseMove(view, 65, 40, true);
    EXPECT_TRUE(view->IsMovingMark());
    t::mouseMove(view, 90, 70, true);
    t::mouseUp(view, 90, 70);
    t::drain();
    EXPECT_FALSE(view->IsMovingMark());
    const Point2DDouble to = PhotoAt(90, 70);
    EXPECT_NEAR(Where(mark).x(), to.x(), 1e-9);
    EXPECT_NEAR(Where(mark).y(), to.y(), 1e-9);
    // The item follows the mark: a press at the new place hits it.
    t::mouseDown(view, 90, 70);
    t::mouseUp(view, 90, 70);
    t::drain();
    EXPECT_TRUE(view->HasSelection());
    t::saveWindowPng(view->GetImagePane(), "mark_photo_view_moved");

    // The move is one action.
    agent.Undo();
    t::drain();
    EXPECT_NEAR(Where(mark).x(), start.x(), 1e-9);
    EXPECT_NEAR(Where(mark).y(), start.y(), 1e-9);
}

TEST_F(MarkPhotoViewTest, DeletingTheSelectedMarkRemovesItAndUndoBringsItBack) {
    view->SetMode(PhotoViewMode::MarkPoints);
    t::click(view, 60, 40);
    t::click(view, 150, 80);
    t::drain();
    ASSERT_EQ(Marks(), 2);
    view->SetMode(PhotoViewMode::Select);
    t::click(view, 150, 80);
    t::drain();
    ASSERT_TRUE(view->HasSelection());
    view->DeleteSelection();
    t::drain();
    EXPECT_EQ(Marks(), 1);
    EXPECT_EQ(view->GetDisplayList()->PointItems().size(), 1u);
    EXPECT_FALSE(view->HasSelection());
    agent.Undo();
    t::drain();
    EXPECT_EQ(Marks(), 2);
    EXPECT_EQ(Points(), 2);
    EXPECT_EQ(view->GetDisplayList()->PointItems().size(), 2u);

    // Once the deletion is committed, the point of its only mark is gone.
    t::click(view, 150, 80);
    view->DeleteSelection();
    agent.Commit();
    t::drain();
    EXPECT_EQ(Marks(), 1);
    EXPECT_EQ(Points(), 1);
}

TEST_F(MarkPhotoViewTest, TheManagerForgetsAPhotoWindowThatCloses) {
    VMdiAppView frame(VFrame(20, 20, 640, 480));
    frame.show();
    auto* child = new MdiPhotoView(photo, &project, &manager, &frame, 0, 0);
    t::drain();
    auto* marking = dynamic_cast<MarkPhotoView*>(child->GetPhotoView());
    ASSERT_NE(marking, nullptr);
    EXPECT_NE(marking->GetDisplayList(), nullptr);
    manager.SetActiveView(child);
    delete child;
    t::drain();
    EXPECT_EQ(manager.GetActiveView(), nullptr);
}

}  // namespace
