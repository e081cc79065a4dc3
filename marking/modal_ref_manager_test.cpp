/*
 * Runs the referencing mode against two photo windows on a small project and checks which point or
 * cylinder comes up next, the mode the active window gets and the highlights in both windows. The
 * fixture builds photographs, object points, marks and a cylinder, and opens the windows on them
 * last. Each test selects items in window 0, begins referencing there and then activates window 1,
 * so window 0 is the reference window. The curve-helper tests share MakeCurvePair, which makes its
 * pair through a press in window 1; ComeApart then takes such a pair apart again.
 */
#include "marking/modal_ref_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/epipolar_point.h"
#include "features/feature_collection.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "marking/display_list.h"
#include "marking/display_marked_point.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/point_manager.h"
#include "marking/photo_window_test_support.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "services/changable_collection.h"

namespace t = vantrel::testing;

namespace {

// Two photographs: on A the points 1 and 2 and a cylinder, on B point 4,
// which a line joins to point 2.
class ModalRefManagerTest : public marktest::PhotoWindowTest {
  protected:
    ModalRefManagerTest() : PhotoWindowTest("modal-ref-manager-test") {}
    // The picture file has to exist first, because a photo view throws when its photograph yields
    // no image size. The project goes to the manager before the manager goes to the windows, and
    // the marks are in place before any window opens on them.
    void SetUp() override {
        PhotoWindowTest::SetUp();
        const std::string path = folder.file("grey.bmp");
        ASSERT_TRUE(marktest::SaveGreyPicture(path, kW, kH));
        for (int i = 0; i < 2; ++i) {
            photos[i] = new Photograph();
            photos[i]->SetFileName(path.c_str());
            photos[i]->SetNumber(i + 1);
            project.GetPhotoCollection()->AddPhotograph(photos[i]);
        }
        for (int i = 0; i < 4; ++i) {
            points[i] = new ObjectPoint(project.GetObjectPoints(), i + 1, nullptr);
            project.GetObjectPoints()->add(points[i]);
        }
        Mark(points[0], photos[0], 20, 20);
        Mark(points[1], photos[0], 60, 30);
        Mark(points[2], photos[0], 100, 40);
        Mark(points[3], photos[1], 30, 70);
        // The line joins a point marked only on A with one marked only on B. This link is why
        // window 1 offers point 2 in ReferenceLinked mode, while points without such a partner
        // come up in ReferencePoint mode.
        auto* line = new Line(nullptr, 0);
        line->AddObjectPoint(points[1]);
        line->AddObjectPoint(points[3]);
        project.GetFeatures()->add(line);
        cylinder = new Cylinder(&project, nullptr);
        project.GetFeatures()->add(cylinder);
        CylinderOn(photos[0]);
        manager.SetProject(&project);
        references.SetPointManager(&manager);
        frame = std::make_unique<VMdiAppView>(VFrame(20, 20, 700, 400));
        frame->show();
        for (int i = 0; i < 2; ++i)
            windows[i] = new MdiPhotoView(photos[i], &project, &manager, frame.get(), 0, 0);
        t::drain();
    }
    // The frame is the parent of both photo windows. It goes here, while the project and both
    // managers still exist, since those are members and outlive TearDown.
    void TearDown() override {
        frame.reset();
        PhotoWindowTest::TearDown();
    }

    // Ties the mark to its point before the photograph receives it. The reference manager is not
    // told, so a test that wants the walk to move on has to call PointReferenced itself.
    MarkedPoint* Mark(ObjectPoint* point, Photograph* photo, double x, double y) {
        auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(x), RandomVariable(y)), nullptr,
                                     MarkedPoint::NormalMark);
        mark->SetObjectPoint(point);
        photo->AddMarkedPoint(mark);
        return mark;
    }
    // Marks the fixture's one cylinder, so a call for the other photograph adds a second mark of
    // the same cylinder. The corners are (120, 20), (120, 80), (160, 20) and (160, 80), two on
    // each side.
    void CylinderOn(Photograph* photo) {
        auto* mark = new CylinderMark();
        photo->AddCylinderMark(mark);
        mark->SetCylinder(cylinder);
        const double xs[4] = {120, 120, 160, 160}, ys[4] = {20, 80, 20, 80};
        for (int i = 0; i < 4; ++i)
            mark->SetPoint(
                i, new CylinderPoint(Point2DRandom(RandomVariable(xs[i]), RandomVariable(ys[i])),
                                     nullptr));
    }
    DisplayList* ListOf(int i) {
        return static_cast<MarkPhotoView*>(windows[i]->GetPhotoView())->GetDisplayList();
    }
    PhotoViewMode ModeOf(int i) { return windows[i]->GetPhotoView()->GetMode(); }
    // Reduces the position to plain doubles held by value, so that it can be compared exactly and
    // still be read after the mark has gone.
    static Point2DDouble Where(MarkedPoint* mark) {
        Point2DRandom p;
        mark->GetPosition(p);
        return Point2DDouble(p.x().getValue(), p.y().getValue());
    }
    // Relies on new marks being added at the end of the collection; null when the photograph has
    // no marks.
    MarkedPoint* LastMarkOn(Photograph* photo) {
        ChangableCollection* marks = photo->GetMarkedPoints();
        return marks->count() ? static_cast<MarkedPoint*>(marks->idAt(marks->count() - 1))
                              : nullptr;
    }
    // Point 1 referenced with the curve helper: its mark on A and a press at
    // (50, 40) on B become an epipolar pair. Null when none was made.
    ObjectPoint* MakeCurvePair() {
        // The orientation must be there before window 1 is activated, as that activation is when
        // the callback reports whether the curve helper can be used.
        marktest::OrientPhotographs(project, photos);
        manager.SetReferenceManager(&references);
        // The point manager gets its epipolar points from this function, so it has to be set
        // before the press below.
        manager.SetEpipolarPointMaker([](ChangableCollection* c, long id, ChangeAgent* a) {
            return static_cast<ObjectPoint*>(new EpipolarPoint(c, id, a));
        });
        ObjectPoint* reference = points[0];
        // Taken before the press, so that ComeApart can tell whether B is back to the marks it
        // started with. Here it is the mark of point 4.
        marksOnB = LastMarkOn(photos[1]);
        // Leaves point 1 as the only selected item, and so the only one the walk can offer.
        ListOf(0)->ClearFlagAll(kItemSelected);
        ListOf(0)->SetMarkFlag(reference, kItemSelected);
        told.clear();
        references.BeginReferencing(windows[0], [this](int on) { told.push_back(on); });
        frame->activate(windows[1]);
        manager.SetActiveView(windows[1]);
        EXPECT_FALSE(told.empty());
        EXPECT_EQ(told.empty() ? -1 : told.back(), 1) << "both stations oriented";
        references.SetCurveHelper(1);
        EXPECT_EQ(references.GetReferencePoint(), reference);
        EXPECT_EQ(ModeOf(1), PhotoViewMode::ReferencePoint);
        auto* view = static_cast<MarkPhotoView*>(windows[1]->GetPhotoView());
        // The extra pixel makes the zoom exactly 1:1. For the 220 by 120 picture, FitZoom steps in
        // to 3/2 (330 wide, too large) and back to 2/2. Given exactly 220 by 120 it would not step
        // in at all, and its step back would end at 2:3, moving the press to another spot of the
        // picture.
        view->FitZoom(kW + 1, kH + 1);
        // Activation puts the guard up, and in a referencing mode the first press would then only
        // activate the window. Lowering it makes the single click count.
        view->SetActivationGuard(0);
        t::click(view, 50, 40);
        t::drain();
        ChangableCollection* curves = project.GetEpipolarPoints();
        return curves->count() == 1 ? static_cast<ObjectPoint*>(curves->idAt(0)) : nullptr;
    }

    static constexpr int kW = 220, kH = 120;
    Project project;
    PointManager manager;
    ModalRefManager references;
    Photograph* photos[2] = {};
    ObjectPoint* points[4] = {};
    Cylinder* cylinder = nullptr;
    std::unique_ptr<VMdiAppView> frame;
    MdiPhotoView* windows[2] = {};
    void ComeApart(bool unreference);
    MarkedPoint* marksOnB = nullptr;  // the last mark on B before a pair
    std::vector<int> told;            // what the orientation callback was told
};

// Point 2 is selected before point 1, so the expected order shows that the walk follows the
// selection and not the point numbers.
TEST_F(ModalRefManagerTest, PointsInSelectionOrderThenTheCylinderThenNothing) {
    // Selected on A: point 2, point 1, the cylinder.
    ListOf(0)->SetMarkFlag(points[1], kItemSelected);
    ListOf(0)->SetMarkFlag(points[0], kItemSelected);
    ListOf(0)->SetFeatureFlag(cylinder, kItemSelected);
    std::vector<int> told;
    references.BeginReferencing(windows[0], [&](int on) { told.push_back(on); });
    EXPECT_EQ(references.GetReferenceView(), windows[0]);
    EXPECT_EQ(ModeOf(0), PhotoViewMode::Select);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(windows[0]->GetPhotoView()->GetCaption().rfind("Reference", 0), 0u);
    EXPECT_EQ(references.GetActiveView(), nullptr) << "no window was active";

    references.SetActiveView(windows[1]);
    // Point 2 has a line partner marked on B.
    EXPECT_EQ(references.GetReferencePoint(), points[1]);
    EXPECT_EQ(ModeOf(1), PhotoViewMode::ReferenceLinked);
    ASSERT_NE(ListOf(0)->FindPointItem(points[1]), nullptr);
    EXPECT_TRUE(ListOf(0)->FindPointItem(points[1])->HasFlag(kItemReference));
    // One activation gives exactly one report.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], 0) << "no oriented stations";

    // The mark has to be on B before PointReferenced is called, since the walk looks for the next
    // point that is not yet marked there.
    MarkedPoint* second = Mark(points[1], photos[1], 80, 60);
    references.PointReferenced(second, 0);
    EXPECT_EQ(references.GetReferencePoint(), points[0]);
    EXPECT_EQ(ModeOf(1), PhotoViewMode::ReferencePoint);
    // Moving on to the next point takes the highlight off the previous one in the reference
    // window.
    EXPECT_FALSE(ListOf(0)->FindPointItem(points[1])->HasFlag(kItemReference));

    MarkedPoint* first = Mark(points[0], photos[1], 40, 20);
    references.PointReferenced(first, 0);
    EXPECT_EQ(references.GetReferencePoint(), nullptr);
    EXPECT_EQ(references.GetReferenceCylinder(), cylinder);
    EXPECT_EQ(ModeOf(1), PhotoViewMode::ReferenceCylinder);

    CylinderOn(photos[1]);
    references.CylinderReferenced(0);
    EXPECT_EQ(references.GetReferenceCylinder(), nullptr);
    EXPECT_EQ(ModeOf(1), PhotoViewMode::None);

    // Activating the reference window walks nothing; any mode ends it all.
    references.SetActiveView(windows[0]);
    EXPECT_EQ(references.GetReferencePoint(), nullptr);
    references.SetMode(0);
    EXPECT_EQ(references.GetReferenceView(), nullptr);
    EXPECT_EQ(windows[0]->GetPhotoView()->GetCaption().rfind("Photo", 0), 0u);
}

// Point 1 is marked on B before the walk starts, so point 3 is the first to be offered although it
// was selected second.
TEST_F(ModalRefManagerTest, PointsAlreadyMarkedThereAreSkipped) {
    Mark(points[0], photos[1], 40, 20);
    ListOf(0)->SetMarkFlag(points[0], kItemSelected);
    ListOf(0)->SetMarkFlag(points[2], kItemSelected);
    references.BeginReferencing(windows[0], nullptr);
    references.SetActiveView(windows[1]);
    EXPECT_EQ(references.GetReferencePoint(), points[2]);
    // Marked on both: highlighted in the active window.
    ASSERT_NE(ListOf(1)->FindPointItem(points[0]), nullptr);
    EXPECT_TRUE(ListOf(1)->FindPointItem(points[0])->HasFlag(kItemReference));
    // This mark is added without PointReferenced. The manager finds it only when window 1 is left
    // and activated again, because each activation searches the list anew.
    Mark(points[2], photos[1], 90, 90);
    references.SetActiveView(windows[0]);
    references.SetActiveView(windows[1]);
    EXPECT_EQ(references.GetReferencePoint(), nullptr);
    EXPECT_EQ(ModeOf(1), PhotoViewMode::None) << "all done at once";
}

// Closing the reference window drops the pending point as well as the window. Closing the active
// window then clears that pointer too, so no closed window stays behind in the manager.
TEST_F(ModalRefManagerTest, ClosingTheReferenceWindowForgetsIt) {
    ListOf(0)->SetMarkFlag(points[0], kItemSelected);
    references.BeginReferencing(windows[0], nullptr);
    references.SetActiveView(windows[1]);
    ASSERT_EQ(references.GetReferencePoint(), points[0]);
    references.ViewClosing(windows[0]);
    EXPECT_EQ(references.GetReferenceView(), nullptr);
    EXPECT_EQ(references.GetReferencePoint(), nullptr);
    references.ViewClosing(windows[1]);
    EXPECT_EQ(references.GetActiveView(), nullptr);
}

// With both stations oriented the curve helper can be had; a press in the
// active window then makes a curve-helper point of the reference point.
TEST_F(ModalRefManagerTest, TheCurveHelperOnOrientedStationsMakesAnEpipolarPair) {
    ObjectPoint* curve = MakeCurvePair();
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->isA(EpipolarPointCls));
    // One curve-helper point carries both marks, one on each photograph.
    EXPECT_EQ(curve->NumPhotographs(0), 2);
    for (Photograph* photo : photos) {
        MarkedPoint* mark = curve->GetMarkOn(photo);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetType(), MarkedPoint::EpipolarMark);
    }
}

// Unreferencing the pair's mark on B, or deleting it, leaves ordinary marks
// on points of their own: the mark on A where point 1 was marked, and (when
// unreferenced) the one on B where it was pressed.
void ModalRefManagerTest::ComeApart(bool unreference) {
    ObjectPoint* curve = MakeCurvePair();
    ASSERT_NE(curve, nullptr);
    // Both positions are copied now, because the pair and its marks do not survive the step below.
    const Point2DDouble onA = Where(curve->GetMarkOn(photos[0]));
    const Point2DDouble onB = Where(curve->GetMarkOn(photos[1]));
    auto* view = static_cast<MarkPhotoView*>(windows[1]->GetPhotoView());
    ListOf(1)->SetMarkFlag(curve, kItemSelected);
    if (unreference)
        view->UnreferenceSelection();
    else
        view->DeleteSelection();
    t::drain();
    EXPECT_EQ(project.GetEpipolarPoints()->count(), 0);
    for (Photograph* photo : photos) EXPECT_EQ(photo->GetEpipolarMarks()->count(), 0);
    // The ordinary mark that replaces the epipolar one is expected at the end of A's collection.
    MarkedPoint* a = LastMarkOn(photos[0]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetType(), MarkedPoint::NormalMark);
    EXPECT_EQ(Where(a), onA);
    ASSERT_NE(a->GetObjectPoint(), nullptr);
    // Marked on one photograph only: the new point on A shares nothing with B.
    EXPECT_EQ(a->GetObjectPoint()->NumPhotographs(0), 1);
    MarkedPoint* b = LastMarkOn(photos[1]);
    if (unreference) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetType(), MarkedPoint::NormalMark);
        EXPECT_EQ(Where(b), onB);
        EXPECT_NE(b->GetObjectPoint(), a->GetObjectPoint());
        EXPECT_TRUE(ListOf(1)->FindPointItem(b->GetObjectPoint())->HasFlag(kItemSelected))
            << "the new point is selected where it was unreferenced";
    } else {
        // The last mark on B is again the very object seen before the press, so the deletion left
        // no ordinary mark in its place.
        EXPECT_EQ(b, marksOnB) << "B keeps only the marks it had before the pair";
    }
}

TEST_F(ModalRefManagerTest, AnUnreferencedCurveHelperMarkLeavesTwoOrdinaryPoints) {
    ComeApart(true);
}

TEST_F(ModalRefManagerTest, ADeletedCurveHelperMarkLeavesTheOtherOrdinary) {
    ComeApart(false);
}

}  // namespace
