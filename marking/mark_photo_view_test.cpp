#include "marking/mark_photo_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "features/feature_collection.h"
#include "features/geom_point.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "features/surface_point.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "marking/cylinder_status_bar.h"
#include "marking/display_list.h"
#include "marking/display_sel.h"
#include "marking/marked_point_status_bar.h"
#include "marking/surface_draw_hooks.h"
#include "marking/image_graphic_view.h"
#include "platform/views/gui/v_port.h"
#include "marking/mdi_photo_view.h"
#include "marking/modal_ref_manager.h"
#include "marking/point_manager.h"
#include "marking/photo_window_test_support.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "model/project_test_support.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_notifier.h"
#include "services/change_agent.h"
#include "services/progress_test_support.h"
#include "services/changable_collection.h"
#include "resources/resource_ids.h"

namespace t = vantrel::testing;

namespace {

class MarkPhotoViewTest : public marktest::PhotoWindowTest {
  protected:
    MarkPhotoViewTest() : PhotoWindowTest("mark-photo-view-test") {}
    void SetUp() override {
        PhotoWindowTest::SetUp();
        VNotifier::instance()->enableMouseMoves(1);
        const std::string path = folder.file("grey.bmp");
        ASSERT_TRUE(marktest::SaveGreyPicture(path, kW, kH));
        path2 = folder.file("grey2.bmp");
        ASSERT_TRUE(marktest::SaveGreyPicture(path2, kW, kH));
        photo = marktest::AddPhotograph(project, path, 1);
        project.SetChangeAgent(&agent);
        manager.SetChangeAgent(&agent);
        manager.SetNewPointStdDev(3.0);
        manager.SetProject(&project);
        photo2 = new Photograph();
        photo2->SetFileName(path2.c_str());
        project.GetPhotoCollection()->AddPhotograph(photo2);
        window = std::make_unique<VView>(VFrame(30, 30, kW + 20, kH + 20), nullptr);
        window->show();
        window2 = std::make_unique<VView>(VFrame(300, 30, kW + 20, kH + 20), nullptr);
        window2->show();
        t::drain();
        view = new MarkPhotoView(photo, &project, window.get(), 0, 0);
        view->SetPointManager(&manager);
        view2 = new MarkPhotoView(photo2, &project, window2.get(), 0, 0);
        view2->SetPointManager(&manager);
        t::drain();
        view->FitZoom(kW + 1, kH + 1);
        view2->FitZoom(kW + 1, kH + 1);
        t::drain();
    }
    void TearDown() override {
        window.reset();
        window2.reset();
        // Releasing a removed mark lets its point leave the project, which
        // is recorded in turn: commit that as well while the project lives.
        agent.Commit();
        agent.Commit();
        PhotoWindowTest::TearDown();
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
    int Features() { return project.GetFeatures()->count(); }
    bool Captured(MarkPhotoView* v) { return VNotifier::instance()->mouseCapture() == v; }
    template <class T>
    int FeaturesOf() {
        int n = 0;
        for (VObject* f : *project.GetFeatures()) n += dynamic_cast<T*>(f) ? 1 : 0;
        return n;
    }

    static constexpr int kW = 220, kH = 120;
    ChangeAgent agent;
    Project project;
    PointManager manager;
    Photograph* photo = nullptr;  // the project's
    Photograph* photo2 = nullptr;
    std::string path2;
    std::unique_ptr<VView> window, window2;
    MarkPhotoView* view = nullptr;
    MarkPhotoView* view2 = nullptr;
    // What the status listener was told, in order.
    std::vector<std::pair<void*, int>> shown;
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

// Delete then Undo gives back the project byte for byte: the adjusted
// coordinates of a processed point, a control point's tie, a cylinder and
// its mark.
TEST_F(MarkPhotoViewTest, DeleteThenUndoGivesBackTheProjectByteForByte) {
    t::ScriptedUser user;
    auto* control = new GeomPoint(new Point3DDouble(1, 2, 3));
    struct Case {
        const char* name;
        // Makes what is deleted; returns where a Select press selects it.
        std::function<std::pair<int, int>()> make;
    };
    const Case cases[] = {
        {"a processed point",
         [&] {
             view->SetMode(PhotoViewMode::MarkPoints);
             view2->SetMode(PhotoViewMode::MarkPoints);
             t::click(view, 60, 40);
             t::click(view2, 70, 50);
             t::drain();
             ObjectPoint* a = MarkAt(0)->GetObjectPoint();
             ObjectPoint* b =
                 static_cast<MarkedPoint*>(photo2->GetMarkedPoints()->idAt(0))->GetObjectPoint();
             EXPECT_EQ(manager.ReferencePoints(b, a), 1);
             a->SetApproximation(Point3DRandom(RandomVariable(1.25), RandomVariable(-3.5),
                                               RandomVariable(-47.318682)));
             a->SetProcessed(1);
             return std::pair{60, 40};
         }},
        {"a control point",
         [&] {
             view->SetMode(PhotoViewMode::MarkPoints);
             t::click(view, 150, 90);
             t::drain();
             MarkAt(Marks() - 1)->GetObjectPoint()->SetControl(1, control);
             return std::pair{150, 90};
         }},
        {"a cylinder",
         [&] {
             view->SetMode(PhotoViewMode::MarkCylinders);
             for (auto [x, y] : {std::pair{100, 20}, {100, 100}, {130, 20}, {130, 100}})
                 t::click(view, x, y);
             t::drain();
             // On an edge, between its two points.
             return std::pair{100, 60};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [x, y] = c.make();
        agent.Commit();
        const std::string before = project_test::WriteBytes(&project);
        view->SetMode(PhotoViewMode::Select);
        t::click(view, x, y);
        t::drain();
        ASSERT_TRUE(view->HasSelection());
        view->DeleteSelection();
        t::drain();
        ASSERT_NE(project_test::WriteBytes(&project), before) << "nothing was deleted";
        agent.Undo();
        t::drain();
        EXPECT_EQ(project_test::WriteBytes(&project), before);
    }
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

TEST_F(MarkPhotoViewTest, ThreePressesInMarkLinesMakeThreePointsAndTwoLinesThatOneUndoTakesBack) {
    view->SetMode(PhotoViewMode::MarkLines);
    t::click(view, 30, 30);
    t::drain();
    // The line's free end follows the pointer from the first mark on.
    EXPECT_TRUE(view->IsRubberLineActive());
    EXPECT_TRUE(Captured(view));
    t::mouseMove(view, 80, 60);
    t::click(view, 100, 40);
    t::mouseMove(view, 150, 80);
    t::click(view, 170, 90);
    t::drain();
    EXPECT_EQ(Marks(), 3);
    EXPECT_EQ(Points(), 3);
    ASSERT_EQ(FeaturesOf<Line>(), 2);
    auto* first = static_cast<Line*>(project.GetFeatures()->idAt(0));
    EXPECT_EQ(first->GetObjectPoint(0), MarkAt(0)->GetObjectPoint());
    EXPECT_EQ(first->GetObjectPoint(1), MarkAt(1)->GetObjectPoint());
    EXPECT_EQ(first->GetKind(), Line::kMarked);
    EXPECT_EQ(view->GetDisplayList()->LineItems().size(), 2u);
    t::saveWindowPng(view->GetImagePane(), "mark_photo_view_line");

    // The presses that continued the line while the mouse was held are one
    // action with the first: one undo takes back the whole sequence.
    agent.Undo();
    t::drain();
    EXPECT_EQ(Marks(), 0);
    EXPECT_EQ(Points(), 0);
    EXPECT_EQ(FeaturesOf<Line>(), 0);
    EXPECT_TRUE(view->GetDisplayList()->LineItems().empty());
    // The anchor went with its mark: no capture held, no rubber line; the
    // next press starts a new sequence, and a second one on a mark of its
    // own is a new action after the sequence was ended.
    EXPECT_FALSE(view->IsRubberLineActive());
    EXPECT_FALSE(Captured(view));
    t::click(view, 170, 20);
    t::drain();
    EXPECT_EQ(Marks(), 1);
    EXPECT_EQ(FeaturesOf<Line>(), 0);

    // A right press ends the sequence.
    t::click(view, 170, 20, true);
    t::drain();
    EXPECT_FALSE(view->IsRubberLineActive());
    EXPECT_EQ(manager.GetLastMarkedPoint(), nullptr);
}

TEST_F(MarkPhotoViewTest, MarkingTheSameTwoPointsTwiceLeavesOneLine) {
    view->SetMode(PhotoViewMode::MarkLines);
    t::click(view, 30, 30);
    t::click(view, 100, 40);
    t::click(view, 100, 40, true);
    t::click(view, 30, 30);
    t::click(view, 100, 40);
    // A press on the sequence's last mark adds no line of no length.
    t::click(view, 100, 40);
    t::drain();
    EXPECT_EQ(Points(), 2);
    EXPECT_EQ(FeaturesOf<Line>(), 1);
}

TEST_F(MarkPhotoViewTest, ABandTogglesWhatLiesWhollyInside) {
    view->SetMode(PhotoViewMode::MarkLines);
    t::click(view, 30, 30);
    t::click(view, 60, 40);
    t::click(view, 60, 40, true);
    view->SetMode(PhotoViewMode::MarkPoints);
    t::click(view, 180, 90);
    t::drain();
    view->SetMode(PhotoViewMode::Select);
    // From empty image round the line but not the lone mark.
    t::mouseDown(view, 10, 10);
    t::mouseMove(view, 40, 30, true);
    t::mouseMove(view, 90, 70, true);
    t::mouseUp(view, 90, 70);
    t::drain();
    DisplayList* list = view->GetDisplayList();
    EXPECT_EQ(list->SelectedPoints().size(), 2u);
    EXPECT_EQ(list->SelectedFeatureCount(), 1);
    std::unique_ptr<VOrdCollect> points(view->GetSelectedObjectPoints(1));
    EXPECT_EQ(points->count(), 2);
    // With more than one point selected, a drag never moves one.
    constexpr int kShiftKey = 0x10;
    t::keyDown(view, kShiftKey, t::kShift);
    t::mouseDown(view, 180, 90, false, t::kShift);
    t::mouseMove(view, 190, 110, true);
    EXPECT_EQ(list->SelectedPoints().size(), 3u);
    EXPECT_FALSE(view->IsMovingMark());
    t::mouseUp(view, 190, 110);
    t::keyUp(view, kShiftKey);
}

// The button comes up over the margin beside the image (the window is 20
// pixels larger than the image): the band and the move end there as on a
// release inside, where the pointer last was over the image.
TEST_F(MarkPhotoViewTest, AReleaseBesideTheImageEndsTheBandAndTheMove) {
    view->SetMode(PhotoViewMode::MarkPoints);
    t::click(view, 60, 40);
    t::click(view, 150, 80);
    t::drain();
    ASSERT_EQ(Marks(), 2);
    view->SetMode(PhotoViewMode::Select);
    VWindow* pane = view->GetImagePane();
    // Pixels shown that a fresh paint would not show.
    auto trail = [pane] {
        const t::PngPixels shown = t::shownPixels(pane);
        pane->invalidate();
        pane->updateNow();
        const t::PngPixels fresh = t::shownPixels(pane);
        if (shown.empty() || shown.rgb.size() != fresh.rgb.size()) return -1;
        int differ = 0;
        for (std::size_t i = 0; i < shown.rgb.size(); ++i) differ += shown.rgb[i] != fresh.rgb[i];
        return differ;
    };

    t::mouseDown(view, 20, 20);
    t::mouseMove(view, 90, 60, true);
    t::mouseMove(view, 100, 70, true);
    t::mouseMove(view, 232, 130, true);
    t::mouseUp(view, 232, 130);
    t::drain();
    DisplayList* list = view->GetDisplayList();
    EXPECT_EQ(list->SelectedPoints().size(), 1u) << "the band to (100, 70) holds one mark";
    EXPECT_EQ(trail(), 0) << "the band is off the screen";

    MarkedPoint* mark = MarkAt(0);
    t::mouseDown(view, 60, 40);
    t::mouseMove(view, 70, 40, true);
    ASSERT_TRUE(view->IsMovingMark());
    t::mouseMove(view, 120, 50, true);
    t::mouseMove(view, 235, 50, true);
    t::mouseUp(view, 235, 50);
    t::drain();
    EXPECT_FALSE(view->IsMovingMark());
    EXPECT_FALSE(view->GetImagePane()->IsHoldingUpdates()) << "the window paints again";
    EXPECT_NEAR(Where(mark).x(), PhotoAt(120, 50).x(), 1e-9);
    EXPECT_EQ(trail(), 0);
}

TEST_F(MarkPhotoViewTest, DeletingTheOnlyMarkOfAScalePointIsRefused) {
    t::ScriptedUser user;
    view->SetMode(PhotoViewMode::MarkPoints);
    t::click(view, 60, 40);
    t::click(view, 150, 80);
    t::drain();
    MarkAt(0)->GetObjectPoint()->CountTransformUse(1);
    view->SelectAll();
    view->DeleteSelection();
    t::drain();
    EXPECT_EQ(user.boxes().countString(ids::kPointDefinesTransform), 1);
    ASSERT_EQ(Marks(), 1);
    EXPECT_TRUE(MarkAt(0)->GetObjectPoint()->IsUsedByTransform());
    MarkAt(0)->GetObjectPoint()->CountTransformUse(0);
}

TEST_F(MarkPhotoViewTest, MarksOfTwoPhotographsReferenceUnlessTheyShareOne) {
    t::ScriptedUser user;
    view->SetMode(PhotoViewMode::MarkPoints);
    view2->SetMode(PhotoViewMode::MarkPoints);
    t::click(view, 60, 40);
    t::click(view, 150, 80);
    t::click(view2, 70, 50);
    t::drain();
    ObjectPoint* a = MarkAt(0)->GetObjectPoint();
    ObjectPoint* b = MarkAt(1)->GetObjectPoint();
    auto* c = static_cast<MarkedPoint*>(photo2->GetMarkedPoints()->idAt(0))->GetObjectPoint();
    // Both on photograph 1: refused with its number, nothing changes.
    EXPECT_EQ(manager.ReferencePoints(a, b), 0);
    ASSERT_NE(user.boxes().last(), nullptr);
    EXPECT_EQ(user.boxes().last()->request.stringId, ids::kPointsShareAPhoto);
    EXPECT_NE(user.boxes().last()->request.text.find("both appear on photograph 1."),
              std::string::npos);
    EXPECT_EQ(Points(), 3);
    // c goes into a: a survives with both marks.
    agent.Commit();
    EXPECT_EQ(manager.ReferencePoints(c, a), 1);
    agent.Commit();
    t::drain();
    EXPECT_EQ(Points(), 2);
    EXPECT_TRUE(a->IsReferenced());
    EXPECT_EQ(a->GetMarkOn(photo2), photo2->GetMarkedPoints()->idAt(0));
}

TEST_F(MarkPhotoViewTest, ALineOfReferencedPointsAppearsInTheOtherWindow) {
    view->SetMode(PhotoViewMode::MarkLines);
    t::click(view, 30, 30);
    t::click(view, 100, 40);
    t::click(view, 100, 40, true);
    view2->SetMode(PhotoViewMode::MarkPoints);
    t::click(view2, 40, 30);
    t::click(view2, 110, 50);
    t::drain();
    ASSERT_EQ(FeaturesOf<Line>(), 1);
    EXPECT_TRUE(view2->GetDisplayList()->LineItems().empty());
    auto mark2 = [&](int i) {
        return static_cast<MarkedPoint*>(photo2->GetMarkedPoints()->idAt(i));
    };
    ASSERT_EQ(manager.ReferencePoints(mark2(0)->GetObjectPoint(), MarkAt(0)->GetObjectPoint()), 1);
    ASSERT_EQ(manager.ReferencePoints(mark2(1)->GetObjectPoint(), MarkAt(1)->GetObjectPoint()), 1);
    t::drain();
    EXPECT_EQ(view2->GetDisplayList()->LineItems().size(), 1u);
}

TEST_F(MarkPhotoViewTest, ThreeSelectedPointsMakeASurfaceAndAFourthIsTooMany) {
    t::ScriptedUser user;
    view->SetMode(PhotoViewMode::MarkPoints);
    for (auto [x, y] : {std::pair{30, 30}, {120, 30}, {70, 100}, {190, 100}}) t::click(view, x, y);
    t::drain();
    view->SetMode(PhotoViewMode::CreateSurfaces);
    t::click(view, 30, 30);
    t::click(view, 120, 30);
    EXPECT_EQ(FeaturesOf<SurfaceElement>(), 0);
    t::click(view, 70, 100);
    t::drain();
    ASSERT_EQ(FeaturesOf<SurfaceElement>(), 1);
    EXPECT_FALSE(view->HasSelection());
    EXPECT_EQ(view->GetDisplayList()->SurfaceItems().size(), 1u);
    // Undo takes the surface back.
    agent.Undo();
    t::drain();
    EXPECT_EQ(FeaturesOf<SurfaceElement>(), 0);

    // Four selected points: a press beside them asks for three.
    view->SelectAll();
    t::click(view, 200, 20);
    t::drain();
    EXPECT_EQ(user.boxes().countString(ids::kThreePointsForSurface), 1);
    EXPECT_FALSE(view->HasSelection());

    // A line counts with both its ends: a line and a point make a surface.
    view->SetMode(PhotoViewMode::MarkLines);
    t::click(view, 30, 110);
    t::click(view, 150, 110);
    view->FinishOperation();
    view->SetMode(PhotoViewMode::CreateSurfaces);
    t::click(view, 90, 110);
    EXPECT_EQ(FeaturesOf<SurfaceElement>(), 0);
    t::click(view, 70, 100);
    t::drain();
    EXPECT_EQ(FeaturesOf<SurfaceElement>(), 1);
}

// Puts every surface point on the project's only facet, or refuses.
class OneFacet : public SurfaceDrawHooks {
  public:
    SurfaceElement* facet = nullptr;
    void SetPhotoView(PhotoView*) override {}
    void ClearCurrentFacet() override {}
    int MarkFirstSurfacePoint(MarkedPoint* mark) override {
        if (!facet) return 0;
        static_cast<SurfacePoint*>(mark->GetObjectPoint())->SetSurfaceElement(facet);
        return 1;
    }
    void MarkMoved(MarkedPoint*) override {}
    void SelectFacetOfMark(MarkedPoint*) override {}
    void FacetAdded(Feature*) override {}
};

TEST_F(MarkPhotoViewTest, ASurfacePointLiesOnItsFacetOrIsRefused) {
    t::ScriptedUser user;
    OneFacet surfaces;
    manager.SetSurfaceDrawManager(&surfaces);
    view->SetMode(PhotoViewMode::MarkSurfacePoints);
    t::click(view, 80, 60);
    t::drain();
    EXPECT_EQ(user.boxes().countString(ids::kFirstSurfacePointOutside), 1);
    EXPECT_EQ(photo->GetSurfaceMarks()->count(), 0);
    EXPECT_EQ(project.GetSurfacePoints()->count(), 0);

    view->SetMode(PhotoViewMode::MarkPoints);
    for (auto [x, y] : {std::pair{30, 30}, {150, 30}, {90, 110}}) t::click(view, x, y);
    view->SetMode(PhotoViewMode::CreateSurfaces);
    for (auto [x, y] : {std::pair{30, 30}, {150, 30}, {90, 110}}) t::click(view, x, y);
    t::drain();
    ASSERT_EQ(FeaturesOf<SurfaceElement>(), 1);
    surfaces.facet = static_cast<SurfaceElement*>(project.GetFeatures()->idAt(0));
    view->SetMode(PhotoViewMode::MarkSurfacePoints);
    t::click(view, 90, 60);
    t::drain();
    ASSERT_EQ(project.GetSurfacePoints()->count(), 1);
    auto* point = static_cast<SurfacePoint*>(project.GetSurfacePoints()->idAt(0));
    EXPECT_EQ(point->GetSurfaceElement(), surfaces.facet);
    // No stations, so no position yet: never a valid origin.
    EXPECT_FALSE(point->HasApproximation());
    Point3DRandom xyz;
    EXPECT_FALSE(point->GetApproximation(xyz));
    EXPECT_EQ(photo->GetSurfaceMarks()->count(), 1);
    manager.SetSurfaceDrawManager(nullptr);
}

TEST_F(MarkPhotoViewTest, DeletingAFacetCornerAsksAboutItsSurfacePoints) {
    t::ScriptedUser user;
    OneFacet surfaces;
    manager.SetSurfaceDrawManager(&surfaces);
    view->SetMode(PhotoViewMode::MarkPoints);
    for (auto [x, y] : {std::pair{30, 30}, {150, 30}, {90, 110}}) t::click(view, x, y);
    view->SetMode(PhotoViewMode::CreateSurfaces);
    for (auto [x, y] : {std::pair{30, 30}, {150, 30}, {90, 110}}) t::click(view, x, y);
    surfaces.facet = static_cast<SurfaceElement*>(project.GetFeatures()->idAt(0));
    view->SetMode(PhotoViewMode::MarkSurfacePoints);
    t::click(view, 90, 60);
    t::click(view, 90, 60, true);
    t::drain();
    ASSERT_EQ(project.GetSurfacePoints()->count(), 1);
    view->SetMode(PhotoViewMode::Select);

    // No keeps the corner, the facet and its surface point; then Yes.
    user.boxes().answerString(ids::kDeleteSurfacePoints, win32::IDNO);
    user.boxes().answerString(ids::kDeleteSurfacePoints, win32::IDYES);
    t::click(view, 30, 30);
    view->DeleteSelection();
    t::drain();
    ASSERT_NE(user.boxes().last(), nullptr);
    EXPECT_EQ(user.boxes().last()->request.stringId, ids::kDeleteSurfacePoints);
    EXPECT_EQ(user.boxes().last()->request.caption, "Remove Surface Points");
    EXPECT_NE(user.boxes().last()->request.text.find("delete 1 Surface Points"), std::string::npos);
    EXPECT_EQ(Marks(), 3);
    EXPECT_EQ(FeaturesOf<SurfaceElement>(), 1);
    EXPECT_EQ(project.GetSurfacePoints()->count(), 1);

    // Yes takes all three; one undo brings them back.
    t::click(view, 30, 30);
    EXPECT_TRUE(view->HasSelection());
    view->DeleteSelection();
    t::drain();
    EXPECT_EQ(Marks(), 2);
    EXPECT_EQ(FeaturesOf<SurfaceElement>(), 0);
    EXPECT_EQ(photo->GetSurfaceMarks()->count(), 0);
    agent.Undo();
    t::drain();
    EXPECT_EQ(Marks(), 3);
    EXPECT_EQ(FeaturesOf<SurfaceElement>(), 1);
    EXPECT_EQ(photo->GetSurfaceMarks()->count(), 1);
    manager.SetSurfaceDrawManager(nullptr);
}

TEST_F(MarkPhotoViewTest, LeavingTheImageDropsTheRubberLineAndComingBackRestoresIt) {
    view->SetMode(PhotoViewMode::MarkLines);
    t::click(view, 30, 30);
    t::drain();
    ASSERT_TRUE(view->IsRubberLineActive());
    view->SetPointerInImage(0);
    EXPECT_FALSE(view->IsRubberLineActive());
    EXPECT_FALSE(Captured(view));
    view->SetPointerInImage(1);
    EXPECT_TRUE(view->IsRubberLineActive());
    EXPECT_TRUE(Captured(view));
    // The sequence goes on from the same mark.
    t::click(view, 120, 60);
    t::drain();
    EXPECT_EQ(FeaturesOf<Line>(), 1);
}

// The marks move with a zoom or a scroll under the busy cursor, which must
// not take the mouse from the line being drawn.
TEST_F(MarkPhotoViewTest, AZoomOrAScrollWhileALineIsDrawnKeepsTheMouse) {
    view->SetMode(PhotoViewMode::MarkLines);
    t::click(view, 30, 30);
    t::drain();
    ASSERT_TRUE(Captured(view));
    view->ZoomIn(60, 40);
    t::drain();
    EXPECT_TRUE(Captured(view)) << "after the zoom";
    view->GetImagePane()->ScrollTo(20, 10);
    view->GetImagePane()->RepaintAll();
    t::drain();
    EXPECT_TRUE(Captured(view)) << "after the scroll";
    EXPECT_TRUE(view->IsRubberLineActive());
    t::click(view, 120, 60);
    t::drain();
    EXPECT_EQ(FeaturesOf<Line>(), 1);
}

TEST_F(MarkPhotoViewTest, FourPressesMarkACylinderThatTheStatusLineDescribes) {
    view->SetStatusListener(
        [this](void* contents, int show) { shown.emplace_back(contents, show); });
    view->SetMode(PhotoViewMode::MarkCylinders);
    t::click(view, 40, 20);
    EXPECT_TRUE(view->IsRubberLineActive());
    t::click(view, 40, 100);
    t::click(view, 90, 20);
    t::click(view, 90, 100);
    t::drain();
    ASSERT_EQ(FeaturesOf<Cylinder>(), 1);
    auto* cylinder = static_cast<Cylinder*>(project.GetFeatures()->idAt(0));
    CylinderMark* mark = photo->FindCylinderMark(cylinder);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->PointCount(), 4);
    ASSERT_EQ(view->GetDisplayList()->CylinderItems().size(), 1u);
    ASSERT_NE(view->GetCylinderStatus(), nullptr);
    EXPECT_EQ(std::string(view->GetCylinderStatus()->GetText().gs()),
              "Cylinder " + std::to_string(cylinder->GetId()) +
                  " = dia:0.0  len:  0.00  cl:( 0.00, 0.00, 0.00)  angle: 0.0 Error: 0.0%   "
                  "#oriented photos:0");
    EXPECT_FALSE(shown.empty());
    t::saveWindowPng(view->GetImagePane(), "mark_photo_view_cylinder");

    // The cylinder is one undo step.
    agent.Undo();
    t::drain();
    EXPECT_EQ(FeaturesOf<Cylinder>(), 0);
    EXPECT_EQ(photo->GetCylinderMarks()->count(), 0);
    EXPECT_TRUE(view->GetDisplayList()->CylinderItems().empty());

    // Deleting the selected cylinder on its only photograph removes it.
    for (auto [x, y] : {std::pair{40, 20}, {40, 100}, {90, 20}, {90, 100}}) t::click(view, x, y);
    view->SetMode(PhotoViewMode::Select);
    // On an edge, between its two points.
    t::click(view, 40, 60);
    t::drain();
    ASSERT_TRUE(view->SelectionHasCylinder());
    view->DeleteSelection();
    t::drain();
    EXPECT_EQ(FeaturesOf<Cylinder>(), 0);
    EXPECT_EQ(photo->GetCylinderMarks()->count(), 0);
    EXPECT_TRUE(view->GetDisplayList()->CylinderItems().empty());
    view->SetMode(PhotoViewMode::MarkCylinders);

    // The next press starts a new cylinder; ending early drops it.
    t::click(view, 150, 20);
    t::drain();
    EXPECT_EQ(FeaturesOf<Cylinder>(), 1);
    t::click(view, 150, 20, true);
    t::drain();
    EXPECT_EQ(FeaturesOf<Cylinder>(), 0);
    EXPECT_EQ(photo->GetCylinderMarks()->count(), 0);

    // An edge point dragged in Select mode moves, and the outline with it;
    // the move is one undo step.
    for (auto [x, y] : {std::pair{40, 20}, {40, 100}, {90, 20}, {90, 100}}) t::click(view, x, y);
    t::drain();
    ASSERT_EQ(FeaturesOf<Cylinder>(), 1);
    mark = photo->FindCylinderMark(static_cast<Cylinder*>(project.GetFeatures()->idAt(0)));
    ASSERT_NE(mark, nullptr);
    view->SetMode(PhotoViewMode::Select);
    CylinderPoint* corner = mark->GetPoints()[0];
    Point2DRandom before;
    corner->GetPosition(before);
    t::mouseDown(view, 40, 20);
    t::mouseMove(view, 46, 26, true);
    EXPECT_TRUE(view->IsMovingMark());
    t::mouseMove(view, 30, 30, true);
    t::mouseUp(view, 30, 30);
    t::drain();
    EXPECT_FALSE(view->IsMovingMark());
    Point2DRandom after;
    corner->GetPosition(after);
    EXPECT_NEAR(after.x().getValue(), PhotoAt(30, 30).x(), 1e-9);
    EXPECT_NEAR(after.y().getValue(), PhotoAt(30, 30).y(), 1e-9);
    EXPECT_EQ(view->GetDisplayList()->CylinderItems().size(), 1u);
    t::click(view, 30, 30);
    t::drain();
    EXPECT_TRUE(view->HasSelection()) << "the point is where it was dragged to";
    agent.Undo();
    t::drain();
    corner->GetPosition(after);
    EXPECT_NEAR(after.x().getValue(), before.x().getValue(), 1e-9);
}

TEST_F(MarkPhotoViewTest, APressedMarkShowsItsPointInTheStatusLine) {
    view->SetStatusListener(
        [this](void* contents, int show) { shown.emplace_back(contents, show); });
    project.SetLastPointId(6);
    view->SetMode(PhotoViewMode::MarkPoints);
    t::click(view, 60, 40);
    t::drain();
    ASSERT_NE(view->GetMarkStatus(), nullptr);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::make_pair(static_cast<void*>(view->GetMarkStatus()), 1));
    const Point2DDouble q = Where(MarkAt(0));
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "Point 7   Loc.: %.1f,%.1f pix.   Photo-Residual: 0.00,0.00 pix.   "
                  "3D-Tightness: %.2f%%.   Appears on 1 photos",
                  q.x(), q.y(), project.AuditPercent(MarkAt(0)->GetObjectPoint()));
    EXPECT_EQ(std::string(view->GetMarkStatus()->GetText().gs()), expected);
    // The line follows the mark as it moves.
    Point2DRandom moved;
    MarkAt(0)->GetPosition(moved);
    moved.x().Value() = 12.0;
    MarkAt(0)->SetPosition(moved);
    EXPECT_NE(std::string(view->GetMarkStatus()->GetText().gs()).find("Loc.: 12.0,"),
              std::string::npos);
}

TEST_F(MarkPhotoViewTest, AfterAProjectSwapTheWindowShowsTheNewProjectsMarks) {
    view->SetMode(PhotoViewMode::MarkPoints);
    t::click(view, 60, 40);
    t::drain();
    // The solved copy: the same photograph with two marks.
    ChangeAgent otherAgent;
    Project solved;
    solved.SetChangeAgent(&otherAgent);
    auto* same = new Photograph();
    same->SetFileName(photo->GetFileName().gs());
    solved.GetPhotoCollection()->AddPhotograph(same);
    PointManager otherManager;
    otherManager.SetChangeAgent(&otherAgent);
    otherManager.SetProject(&solved);
    for (double x : {30.0, 150.0}) {
        auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(x), RandomVariable(50.0)),
                                     &otherAgent, MarkedPoint::NormalMark);
        otherManager.AssignObjectPoint(mark);
        same->AddMarkedPoint(mark);
    }
    otherAgent.Commit();
    view->SetPhotograph(same, &solved);
    t::drain();
    EXPECT_EQ(view->GetPhotograph(), same);
    EXPECT_EQ(view->GetDisplayList()->PointItems().size(), 2u);
    // It follows the new project's changes, not the old one's.
    auto* more = new MarkedPoint(Point2DRandom(RandomVariable(90.0), RandomVariable(90.0)),
                                 &otherAgent, MarkedPoint::NormalMark);
    otherManager.AssignObjectPoint(more);
    same->AddMarkedPoint(more);
    t::drain();
    EXPECT_EQ(view->GetDisplayList()->PointItems().size(), 3u);
    view->SetPhotograph(photo, &project);
    otherAgent.Commit();
    EXPECT_EQ(view->GetDisplayList()->PointItems().size(), 1u);
}

TEST_F(MarkPhotoViewTest, AMarkedPhotographAtTwoZooms) {
    auto* castle = new Photograph();
    castle->SetFileName(VANTREL_MARKING_TESTDATA "/castle.jpg");
    project.GetPhotoCollection()->AddPhotograph(castle);
    VView frame(VFrame(40, 200, 480, 362), nullptr);
    frame.show();
    t::drain();
    auto* marked = new MarkPhotoView(castle, &project, &frame, 0, 0);
    marked->SetPointManager(&manager);
    t::drain();
    marked->FitZoom(480, 362);
    t::drain();
    // The roof line and the corners of the front, then two lone points.
    marked->SetMode(PhotoViewMode::MarkLines);
    for (auto [x, y] : {std::pair{96, 118}, {240, 92}, {384, 118}, {384, 250}})
        t::click(marked, x, y);
    t::click(marked, 384, 250, true);
    marked->SetMode(PhotoViewMode::MarkPoints);
    t::click(marked, 150, 200);
    t::click(marked, 300, 210);
    t::drain();
    marked->SetMode(PhotoViewMode::Select);
    t::click(marked, 240, 92);
    t::drain();
    EXPECT_EQ(marked->GetDisplayList()->PointItems().size(), 6u);
    EXPECT_EQ(marked->GetDisplayList()->LineItems().size(), 3u);
    t::saveWindowPng(&frame, "mark_photo_view_castle_fit");
    const Point2DDouble apex = Where(static_cast<MarkedPoint*>(castle->GetMarkedPoints()->idAt(1)));
    marked->ZoomIn(int(apex.x()), int(apex.y()));
    marked->ZoomIn(int(apex.x()), int(apex.y()));
    t::drain();
    t::saveWindowPng(&frame, "mark_photo_view_castle_zoomed");
    // After the zoom a press still finds the mark where it is drawn.
    Point2DDouble at = apex;
    marked->GetImagePane()->PhotoToView(at);
    marked->ClearSelection();
    t::click(marked, int(at.x()), int(at.y()));
    t::drain();
    EXPECT_TRUE(marked->HasSelection());
}

}  // namespace

// A window opened on a photograph that has marks shows them from its first
// paint, with nothing else asking it to repaint.
TEST_F(MarkPhotoViewTest, AWindowOpenedOnMarksShowsThemAtOnce) {
    view->SetMode(PhotoViewMode::MarkPoints);
    t::click(view, 60, 40);
    t::drain();
    ASSERT_EQ(Marks(), 1);
    VView third(VFrame(30, 200, kW + 20, kH + 20), nullptr);
    third.show();
    t::drain();
    auto* again = new MarkPhotoView(photo, &project, &third, 0, 0);
    t::drain();
    VPort port(again->GetImagePane());
    ASSERT_TRUE(port.open());
    int marked = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!(port.pixel(x, y) == VColor(128, 128, 128))) ++marked;
    port.close();
    EXPECT_GT(marked, 0);
}

namespace {

// Two photograph windows in an MDI frame over oriented photographs, wired as
// the main view wires them: an activation reaches the point manager and a
// window's activation request activates it. Point 1 is marked on A only.
class ReferencingWindowsTest : public marktest::PhotoWindowTest {
  protected:
    ReferencingWindowsTest() : PhotoWindowTest("referencing-windows-test") {}
    void SetUp() override {
        PhotoWindowTest::SetUp();
        VNotifier::instance()->enableMouseMoves(1);
        const std::string path = folder.file("grey.bmp");
        ASSERT_TRUE(marktest::SaveGreyPicture(path, kW, kH, kGrey));
        for (int i = 0; i < 2; ++i) photos[i] = marktest::AddPhotograph(project, path, i + 1);
        marktest::OrientPhotographs(project, photos);
        point = new ObjectPoint(project.GetObjectPoints(), 1, nullptr);
        project.GetObjectPoints()->add(point);
        auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(120), RandomVariable(50)),
                                     nullptr, MarkedPoint::NormalMark);
        mark->SetObjectPoint(point);
        photos[0]->AddMarkedPoint(mark);
        project.SetChangeAgent(&agent);
        manager.SetChangeAgent(&agent);
        manager.SetProject(&project);
        manager.SetReferenceManager(&references);
        references.SetPointManager(&manager);
        frame = std::make_unique<VMdiAppView>(VFrame(20, 20, 720, 420));
        frame->show();
        for (int i = 0; i < 2; ++i) {
            windows[i] = new MdiPhotoView(photos[i], &project, &manager, frame.get(), 0, 0);
            windows[i]->SetActivationCallbacks(this, &ReferencingWindowsTest::Activated,
                                               &ReferencingWindowsTest::Requested);
            windows[i]->SetCloseCallback(this, &ReferencingWindowsTest::Closed);
            windows[i]->MoveTo(VRect(i * 345, 0, i * 345 + 340, 260));
        }
        t::drain();
        for (int i = 0; i < 2; ++i) View(i)->FitZoom(kW + 1, kH + 1);
        t::drain();
    }
    void TearDown() override {
        frame.reset();
        agent.Commit();
        PhotoWindowTest::TearDown();
    }

    // As the main view: a closing window leaves the referencing first.
    void Closed(XqMdiView* window) {
        references.ViewClosing(dynamic_cast<MdiPhotoView*>(window));
        manager.ViewClosed(dynamic_cast<MdiPhotoView*>(window));
    }
    void Activated(XqMdiView* window, int) {
        manager.SetActiveView(dynamic_cast<MdiPhotoView*>(window));
    }
    void Requested(XqMdiView* window) {
        if (window != frame->activeChild()) frame->activate(window);
    }
    MarkPhotoView* View(int i) { return windows[i]->GetMarkPhotoView(); }
    PhotoViewMode ModeOf(int i) { return View(i)->GetMode(); }
    // The pointer comes into the image from beyond the window's corner.
    void EnterImage(int i) {
        t::mouseMove(View(i), -3, -3);
        t::mouseMove(View(i), 100, 50);
        t::drain();
    }
    // The pointer comes into the image and moves there.
    void PointAt(int i) {
        // On a real screen the pointer itself must be there too: a capture
        // while it is elsewhere reads as leaving the image.
        int sx = 104, sy = 52;
        View(i)->mapToScreen(sx, sy);
        VNotifier::instance()->setCursorPos(sx, sy);
        EnterImage(i);
        t::mouseMove(View(i), 104, 52);
        t::drain();
    }
    // Runs the event loop until the condition holds or the time is up.
    static bool WaitFor(const std::function<bool()>& done, int milliseconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            t::drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // What the pane shows that is not the photograph's grey.
    std::vector<int> Drawn(int i, const std::string& name) {
        const t::PngPixels png = t::readPng(t::saveWindowPng(View(i)->GetImagePane(), name));
        std::vector<int> at;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                if (png.at(x, y) != kGrey * 0x010101u) at.push_back(y * png.width + x);
        return at;
    }
    void Repaint(int i) {
        View(i)->GetImagePane()->RepaintAll();
        t::drain();
    }

    static constexpr int kW = 220, kH = 120;
    // Dark, so that the white XOR line shows plainly in the screenshots.
    static constexpr unsigned char kGrey = 50;
    ChangeAgent agent;
    Project project;
    PointManager manager;
    ModalRefManager references;
    Photograph* photos[2] = {};
    ObjectPoint* point = nullptr;
    std::unique_ptr<VMdiAppView> frame;
    MdiPhotoView* windows[2] = {};
};

// The helper's line on B stands exactly while it is shown: drawn when the
// reference point is offered, the same pixels after repaints, following a
// zoom and a scroll, and gone once referencing ends.
TEST_F(ReferencingWindowsTest, TheEpipolarLineIsOnTheScreenExactlyWhileShown) {
    View(0)->GetDisplayList()->SetMarkFlag(point, kItemSelected);
    frame->activate(windows[0]);
    int oriented = -1;
    references.BeginReferencing(windows[0], [&](int on) { oriented = on; });
    references.SetCurveHelper(1);
    EXPECT_TRUE(Drawn(1, "epipolar_none").empty());
    frame->activate(windows[1]);
    t::drain();
    ASSERT_EQ(oriented, 1);
    ASSERT_EQ(references.GetReferencePoint(), point);
    ASSERT_EQ(ModeOf(1), PhotoViewMode::ReferencePoint);
    PointAt(1);
    ASSERT_TRUE(View(1)->IsEpipolarShown());
    const std::vector<int> shown = Drawn(1, "epipolar_shown");
    EXPECT_GT(shown.size(), std::size_t(kW / 2)) << "a line across the photograph";
    Repaint(1);
    Repaint(1);
    EXPECT_EQ(Drawn(1, "epipolar_repainted"), shown);

    // The pointer may have left the image with the zoom and the scroll,
    // which takes the line off until it comes back.
    View(1)->ZoomIn(kW / 2, kH / 2);
    PointAt(1);
    EXPECT_TRUE(View(1)->IsEpipolarShown());
    const std::vector<int> zoomed = Drawn(1, "epipolar_zoomed");
    EXPECT_GT(zoomed.size(), std::size_t(kW / 2));
    EXPECT_NE(zoomed, shown) << "the line follows the photograph";
    Repaint(1);
    EXPECT_EQ(Drawn(1, "epipolar_zoomed_repainted"), zoomed);
    View(1)->GetImagePane()->ScrollTo(30, 20);
    Repaint(1);
    PointAt(1);
    const std::vector<int> scrolled = Drawn(1, "epipolar_scrolled");
    EXPECT_GT(scrolled.size(), std::size_t(kW / 4));
    Repaint(1);
    EXPECT_EQ(Drawn(1, "epipolar_scrolled_repainted"), scrolled);
    View(1)->FitZoom(kW + 1, kH + 1);
    PointAt(1);
    EXPECT_EQ(Drawn(1, "epipolar_fitted"), shown);

    // Any mode ends referencing, and the line goes with it.
    references.SetMode(0);
    t::drain();
    EXPECT_FALSE(View(1)->IsEpipolarShown());
    EXPECT_TRUE(Drawn(1, "epipolar_hidden").empty());
    Repaint(1);
    EXPECT_TRUE(Drawn(1, "epipolar_hidden_repainted").empty());
}

// With auto-activation, the pointer resting in B's image activates B and the
// first press there marks the reference point; without it, or when the
// pointer leaves at once, nothing is activated.
TEST_F(ReferencingWindowsTest, ThePointerRestingInAWindowActivatesItWhenAsked) {
    View(0)->GetDisplayList()->SetMarkFlag(point, kItemSelected);
    frame->activate(windows[0]);
    references.BeginReferencing(windows[0], nullptr);
    auto activeIsB = [&] { return frame->activeChild() == windows[1]; };
    for (MdiPhotoView* w : windows) w->SetAutoActivate(1, 0);
    frame->activate(windows[0]);
    EnterImage(1);
    EXPECT_FALSE(WaitFor(activeIsB, 3 * MarkPhotoView::kActivationDelay / 2))
        << "auto-activation is off";

    for (MdiPhotoView* w : windows) w->SetAutoActivate(1, 1);
    EnterImage(1);
    t::mouseMove(View(1), -3, -3);
    t::drain();
    EXPECT_FALSE(WaitFor(activeIsB, 3 * MarkPhotoView::kActivationDelay / 2))
        << "the pointer left before the delay";

    EnterImage(1);
    ASSERT_TRUE(WaitFor(activeIsB, 4 * MarkPhotoView::kActivationDelay));
    EXPECT_EQ(View(1)->GetActivationGuard(), 0);
    ASSERT_EQ(ModeOf(1), PhotoViewMode::ReferencePoint);
    t::click(View(1), 80, 40);
    t::drain();
    ASSERT_EQ(photos[1]->GetMarkedPoints()->count(), 1) << "the first press marks";
    auto* mark = static_cast<MarkedPoint*>(photos[1]->GetMarkedPoints()->idAt(0));
    EXPECT_EQ(mark->GetObjectPoint(), point);
    Point2DDouble q(0, 0);
    View(1)->GetImagePane()->ViewToPhoto(Point2DDouble(80, 40), q);
    Point2DRandom at;
    mark->GetPosition(at);
    EXPECT_NEAR(at.x().getValue(), q.x(), 1e-9);
    EXPECT_NEAR(at.y().getValue(), q.y(), 1e-9);
}

// The first press after an activation only activates in the referencing
// modes, unless the user chose the window by its frame: maximising or
// minimising it, or pressing on its frame.
TEST_F(ReferencingWindowsTest, ChoosingAWindowByItsFrameLetsTheNextPressAct) {
    for (int i = 0; i < 3; ++i) {
        frame->activate(windows[0]);
        frame->activate(windows[1]);
        t::drain();
        ASSERT_EQ(View(1)->GetActivationGuard(), 1);
        if (i == 0) windows[1]->maximize();
        if (i == 1) windows[1]->minimize();
        if (i == 2) windows[1]->framePressed();
        t::drain();
        EXPECT_EQ(View(1)->GetActivationGuard(), 0) << i;
        windows[1]->restore();
        t::drain();
    }
}

// A marking window opens its photograph under the "Open Photo" task.
TEST_F(ReferencingWindowsTest, AWindowOpensItsPhotographUnderTheOpenPhotoTask) {
    progtest::RecordingHost host;
    ProgressMonitor monitor;
    host.monitor = &monitor;
    monitor.SetAppView(&host);
    ProgressMonitor* previous = ProgressMonitor::Install(&monitor);
    auto* third = new MdiPhotoView(photos[0], &project, &manager, frame.get(), 0, 0);
    ProgressMonitor::Install(previous);
    EXPECT_TRUE(third->IsReady());
    EXPECT_NE(std::find(host.names.begin(), host.names.end(), "Open Photo"), host.names.end());
    delete third;
}

}  // namespace
