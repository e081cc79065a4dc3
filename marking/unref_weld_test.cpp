#include "marking/unref_weld.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "features/feature_collection.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "marking/marking_host.h"
#include "marking/weld_candidate.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/v_ord_collect.h"
#include "processing/testdata/project_scene.h"
#include "processing/testdata/synthetic.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"

namespace t = vantrel::testing;

namespace {

// The main view as the weld sees it: the referencing of the point manager
// (points on one photograph refused), the highlights recorded.
class Host : public MarkingHost {
  public:
    Host(Project* p, ChangeAgent* a) : project(p), agent(a) {}
    VWindow* DialogParent() override { return nullptr; }
    int ReferencePoints(ObjectPoint* a, ObjectPoint* b) override {
        int number = 0;  // 0 when a photograph holds both
        if (refuse || !project->GetPhotoCollection()->FindPhotoWithBoth(a, b, number)) return 0;
        project->GetFeatures()->ReplaceObjectPoint(a, b);
        project->GetPhotoCollection()->ReplaceObjectPoint(a, b);
        return 1;
    }
    void SetPointDisplayFlag(ObjectPoint* point, int set, int flag) override {
        flags.push_back({point, set ? flag : -flag});
    }
    void ZoomPhotosToFlagged(int) override {}
    void CommitChanges() override { agent->Commit(); }
    int UndoCommand() override {
        agent->Undo();
        return 1;
    }
    int GetUiMode() const override { return 6; }
    int SelectItemsMode() override { return 1; }
    int MarkControlPointsMode() override { return 1; }
    void EndWeld() override { ended = 1; }

    Project* project;
    ChangeAgent* agent;
    int refuse = 0;
    int ended = 0;
    std::vector<std::pair<ObjectPoint*, int>> flags;
};

// A processed synthetic project in which one point, X, was never referenced
// to its own marks on the last photographs: they carry a second point, Y,
// all marks put 3 pixels off.
class UnrefWeldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        synthetic::Options o;
        o.stations = 4;
        o.points = 12;
        project = project_scene::MakeProject(synthetic::Make(o).truth);
        x = project_scene::PointAt(project.get(), 5);
        Point3DRandom at;
        x->GetPosition(at);
        y = new ObjectPoint(project->GetObjectPoints(), 100, nullptr);
        project->GetObjectPoints()->add(y);
        for (int i = 0; i < 4; ++i) {
            MarkedPoint* mark = x->GetMarkOn(project_scene::PhotoAt(project.get(), i));
            ASSERT_NE(mark, nullptr);
            Point2DRandom p;
            mark->GetPosition(p);
            p.x().Value() += 3.0;
            mark->SetPosition(p);
            if (i >= 2) mark->SetObjectPoint(y);
        }
        // As processing leaves them.
        for (ObjectPoint* p : {x, y}) {
            p->SetApproximation(at);
            p->SetProcessed(1);
        }
        project->SetChangeAgent(&agent);
        agent.Commit();
    }
    void TearDown() override {
        weld.reset();
        agent.Commit();
    }

    ChangeAgent agent;
    std::unique_ptr<Project> project;
    ObjectPoint* x = nullptr;
    ObjectPoint* y = nullptr;
    std::unique_ptr<UnrefWeld> weld;
};

TEST_F(UnrefWeldTest, FindsThePlantedPairAndCancelUndoesTheWeldExactly) {
    const std::string before = project_scene::ArchiveBytes(project.get());
    Host host(project.get(), &agent);
    weld = std::make_unique<UnrefWeld>(&host, project.get());
    ASSERT_EQ(weld->Start(), 1);
    // Found from both sides, the pair is offered once.
    ASSERT_EQ(weld->PairCount(), 1);
    const WeldCandidate* pair = weld->Pair(0);
    EXPECT_TRUE((pair->first == x && pair->second == y) || (pair->first == y && pair->second == x));
    EXPECT_NEAR(pair->distance, 3.0, 0.05);
    t::DialogDriver user(weld.get());
    EXPECT_EQ(user.text(1), "1");
    EXPECT_EQ(user.text(2), "1");
    EXPECT_FALSE(user.isEnabled(101));
    EXPECT_FALSE(user.isEnabled(102));
    t::saveWindowPng(weld.get(), "unref_weld");

    ObjectPoint* survivor = pair->first;
    user.press(105);
    EXPECT_EQ(weld->GetWeldCount(), 1);
    EXPECT_EQ(survivor->NumPhotographs(0), 4);
    EXPECT_FALSE(user.isEnabled(105));  // the welded point has no photographs left

    win32::ScopedScriptedMessageBox boxes;
    // No, then Yes.
    boxes->answerString(ids::kWeldCancelCaption, win32::IDNO);
    boxes->answerString(ids::kWeldCancelCaption, win32::IDYES);
    user.press(103);
    EXPECT_EQ(host.ended, 0) << "No keeps the dialog and the weld";
    EXPECT_EQ(weld->GetWeldCount(), 1);
    user.press(103);
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(boxes->countString(ids::kWeldCancelCaption), 2);
    EXPECT_NE(boxes->last()->request.text.find("lose the 1 weld(s)"), std::string::npos);
    // Compared as a flag: the bytes of a whole project make no readable diff.
    // Compared as a flag: the bytes of a whole project make no readable diff.
    EXPECT_TRUE(project_scene::ArchiveBytes(project.get()) == before);
    EXPECT_EQ(x->NumPhotographs(0), 2);
    EXPECT_EQ(y->NumPhotographs(0), 2);
}

TEST_F(UnrefWeldTest, ARefusedMergeCountsNoWeld) {
    Host host(project.get(), &agent);
    host.refuse = 1;
    weld = std::make_unique<UnrefWeld>(&host, project.get());
    ASSERT_EQ(weld->Start(), 1);
    t::DialogDriver(weld.get()).press(105);
    EXPECT_EQ(weld->GetWeldCount(), 0);
    EXPECT_EQ(weld->PairCount(), 1);
    // Cancel without welds asks nothing.
    win32::ScopedScriptedMessageBox boxes;
    t::DialogDriver(weld.get()).press(103);
    EXPECT_EQ(boxes->shown().size(), 0u);
    EXPECT_EQ(host.ended, 1);
}

TEST_F(UnrefWeldTest, NoPairWithinTheDistanceGivesTheMessageAndNoDialog) {
    Host host(project.get(), &agent);
    win32::ScopedScriptedMessageBox boxes;
    weld = std::make_unique<UnrefWeld>(&host, project.get());
    int quit = 0;
    EXPECT_EQ(weld->Search(2.9, quit), 0);
    EXPECT_EQ(weld->Search(3.1, quit), 1);
    // A point without an approximation is never the projected point.
    x->ResetApproximation();
    y->ResetApproximation();
    EXPECT_EQ(weld->Search(9.0, quit), 0);
    EXPECT_EQ(weld->Start(), 0);
    ASSERT_NE(boxes->last(), nullptr);
    EXPECT_EQ(boxes->last()->request.text,
              "No candidate points found for welding at separation\nof  9.0 pixels");
}

}  // namespace
