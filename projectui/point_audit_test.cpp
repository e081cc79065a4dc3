/*
 * Runs the point audit and the residual display against a recording view and a synthetic project.
 * RecordingView takes the place of the main view and notes highlights, refreshes, zooms and
 * closes, so the tests can check what the dialogs tell it. The Walk fixture makes four oriented
 * stations and six points; controls are pressed through a DialogDriver by their ids. The sort is
 * also tested on its own, without a window.
 */
#include "projectui/point_audit.h"

#include "features/object_point.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"
#include "platform/views/v_ord_collect.h"
#include "processing/testdata/project_scene.h"
#include "processing/testdata/synthetic.h"
#include "projectui/processing_view.h"
#include "projectui/residualdisplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace t = vantrel::testing;

namespace {

using project_scene::PhotoAt;
using project_scene::PointAt;

constexpr int kNext = 102, kPrev = 103, kStart = 105, kTag = 106, kSort = 107;
constexpr int kById = 53, kByPhotos = 54, kLargestFirst = 59;
constexpr int kPointId = 50, kAngle = 12, kTightness = 13, kIndex = 14, kTotal = 15;

// Keeps what the dialogs report. The project and child window calls do nothing, as the tests do
// not look at them.
class RecordingView : public ProcessingView {
  public:
    explicit RecordingView(VWindow* w) : window(w) {}
    VWindow* DialogParent() override { return window; }
    std::string ApplicationTitle() const override { return "Vantrel Apex"; }
    int ProjectModified() const override { return 0; }
    int SaveOpenProject() override { return 1; }
    void InstallProject(Project*) override {}
    void SuspendChildren() override {}
    void ResumeChildren() override {}
    // highlighted mirrors the flags now set, so a size of 1 after a step means that the former
    // point was cleared.
    void SetPointDisplayFlag(ObjectPoint* p, int set, int flag) override {
        EXPECT_EQ(PointAudit::kHighlightFlag, flag);
        if (set)
            highlighted.push_back(p);
        else
            std::erase(highlighted, p);
    }
    void ZoomPhotosToFlagged(int) override { ++zooms; }
    void RefreshPoint(ObjectPoint* p) override { refreshed.push_back(p); }
    void SetResidualDisplay(int on, int factor) override {
        residualsOn = on;
        residualFactor = factor;
    }
    // Both dialogs share this counter; a test opens just one of them.
    void ClosePointAudit() override { ++closes; }
    void CloseResidualDisplay() override { ++closes; }

    VWindow* window;
    std::vector<ObjectPoint*> highlighted, refreshed;
    int zooms = 0;
    int closes = 0;
    int residualsOn = 0;
    // Starts at -1, which none of the expected factors equals, so a factor that was not set fails
    // the checks.
    int residualFactor = -1;
};

class Walk : public ::testing::Test {
  protected:
    void SetUp() override {
        main = std::make_unique<VWindow>(VFrame(0, 0, 800, 600), nullptr);
        view = std::make_unique<RecordingView>(main.get());
        synthetic::Options o;
        o.stations = 4;
        o.points = 6;
        o.photosPerPoint = 0;
        project = project_scene::MakeProject(synthetic::Make(o).truth);
        for (int i = 0; i < 4; ++i) PhotoAt(project.get(), i)->GetCameraStation()->SetOriented(1);
        for (VObject* o2 : *project->GetObjectPoints()) points.add(o2);
    }
    VObject* Dialog(PointAudit& audit) { return &audit; }

    // Members are destroyed from the last to the first, so view goes before the window it points
    // to.
    std::unique_ptr<VWindow> main;
    std::unique_ptr<RecordingView> view;
    std::unique_ptr<Project> project;
    VOrdCollect points;
    t::ScriptedUser user;
};

TEST_F(Walk, WalksSortedPointsHighlightingAndTaggingThem) {
    // One point and one photograph start below good, to show the promotion at opening and the
    // restoring at Close.
    PointAt(project.get(), 3)->SetState(1);
    PhotoAt(project.get(), 1)->SetOrientationState(Photograph::kNotOriented);
    auto audit =
        std::make_unique<PointAudit>(view.get(), &points, project.get(), "Point Audit All");
    // The walk judges everything usable as good while it is open.
    EXPECT_EQ(2, PointAt(project.get(), 3)->GetState());
    EXPECT_EQ(2, PhotoAt(project.get(), 1)->GetOrientationState());
    ASSERT_EQ(1, audit->Show());
    t::DialogDriver d(audit.get());
    // The default order is smallest id first, so the walk starts at point 1 with nothing before
    // it.
    EXPECT_EQ("1", d.text(kPointId));
    EXPECT_EQ("1", d.text(kIndex));
    EXPECT_EQ("6", d.text(kTotal));
    EXPECT_NE("n/a", d.text(kAngle));
    EXPECT_NE("n/a", d.text(kTightness));
    EXPECT_FALSE(d.isEnabled(kPrev));
    EXPECT_TRUE(d.isEnabled(kNext));
    ASSERT_EQ(1u, view->highlighted.size());
    d.screenshot("point_audit");

    d.press(kNext);
    EXPECT_EQ("2", d.text(kPointId));
    EXPECT_EQ(PointAt(project.get(), 1), view->highlighted.at(0));
    EXPECT_EQ(1u, view->highlighted.size());
    d.press(kTag);
    EXPECT_EQ(PointAt(project.get(), 1), view->refreshed.at(0));

    // Largest id first: a changed choice waits for Start.
    d.press(kSort);
    d.screenshot("point_audit_sort");
    d.chooseRadio(kLargestFirst);
    EXPECT_FALSE(d.isEnabled(kNext));
    EXPECT_FALSE(d.isEnabled(kTag));
    d.press(kStart);
    EXPECT_EQ("6", d.text(kPointId));
    // Choosing the photo count and then id again gives back the sorted order, id with largest
    // first, so the walk is free without Start.
    d.chooseRadio(kByPhotos);
    d.chooseRadio(kById);
    EXPECT_TRUE(d.isEnabled(kTag));

    audit->Close();
    EXPECT_TRUE(view->highlighted.empty());
    EXPECT_EQ(1, view->closes);
    // The project's own states are back.
    EXPECT_EQ(1, PointAt(project.get(), 3)->GetState());
    EXPECT_EQ(0, PhotoAt(project.get(), 1)->GetOrientationState());
}

// The list holds one point, on no photograph, so pointCount is 0, no current point is found and
// the window is not shown.
TEST_F(Walk, PointsOnNoPhotographAreNeverShown) {
    VOrdCollect none;
    auto* lonely = new ObjectPoint(project->GetObjectPoints(), 99, nullptr);
    project->GetObjectPoints()->add(lonely);
    none.add(lonely);
    PointAudit audit(view.get(), &none, project.get(), "Point Audit Selected");
    EXPECT_EQ(0, audit.Show());
}

TEST(PointAuditSort, EqualValuesKeepTheGivenOrderAndMissingValuesGoLastLargestFirst) {
    Project project;
    VOrdCollect list;
    for (int i = 0; i < 3; ++i) {
        // Ids are 3, 2, 1 in the given order, so the sort by tightness has to start with 3 and the
        // sort by id with 1.
        auto* p = new ObjectPoint(project.GetObjectPoints(), 3 - i, nullptr);
        project.GetObjectPoints()->add(p);
        list.add(p);
    }
    // No rays: every tightness is -1, so the given order stands.
    std::vector<ObjectPoint*> sorted = PointAudit::Sort(&list, PointAudit::kByTightness, 1);
    ASSERT_EQ(3u, sorted.size());
    EXPECT_EQ(3, sorted[0]->GetId());
    EXPECT_EQ(1, sorted[2]->GetId());
    sorted = PointAudit::Sort(&list, PointAudit::kById, 0);
    EXPECT_EQ(1, sorted[0]->GetId());
}

TEST_F(Walk, TheResidualDisplayAppliesTheFactorAndSwitchesOffOnClose) {
    auto display = std::make_unique<Residualdisplay>(view.get());
    EXPECT_EQ(1, view->residualsOn);
    EXPECT_EQ(1, view->residualFactor);
    t::DialogDriver d(display.get());
    d.screenshot("residual_display");
    struct Case {
        const char* text;
        int factor;
    };
    // The sign is dropped, text without a number gives 0, and reading skips the leading blank and
    // stops at the x, so " 7x" is 7. The typed text stays in the box unchanged.
    for (const Case& c : {Case{"-5", 5}, Case{"abc", 0}, Case{"12", 12}, Case{" 7x", 7}}) {
        d.setText(10, c.text);
        d.press(20);
        EXPECT_EQ(c.factor, view->residualFactor) << c.text;
        EXPECT_EQ(c.text, d.text(10));
    }
    // The close box switches the residuals off and tells the view once.
    d.closeBox();
    EXPECT_EQ(0, view->residualsOn);
    EXPECT_EQ(1, view->closes);
}

}  // namespace
