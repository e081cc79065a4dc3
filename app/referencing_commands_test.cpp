// The referencing commands of the main view as a person uses them: the weld
// of unreferenced points, Mark Control Points with its dialog, Reference
// Mode and Mark Fiducials.
#include <gtest/gtest.h>

#include <string>

#include "app/app_test_support.h"
#include "app/control_points.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "marking/unref_weld.h"
#include "model/photograph.h"
#include "model/project.h"
#include "processing/testdata/project_scene.h"
#include "processing/testdata/synthetic.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"

namespace t = vantrel::testing;

namespace {

class ReferencingCommands : public apptest::AppTest {
  protected:
    // A processed scene in which one point was never referenced to its
    // marks on the last two photographs: they carry another point.
    XqView& Open() {
        XqView& v = Make();
        synthetic::Options o;
        o.stations = 4;
        o.points = 12;
        Project* p = project_scene::MakeProject(synthetic::Make(o).truth).release();
        ObjectPoint* x = project_scene::PointAt(p, 5);
        Point3DRandom at;
        x->GetPosition(at);
        auto* y = new ObjectPoint(p->GetObjectPoints(), 100, nullptr);
        p->GetObjectPoints()->add(y);
        for (int i = 0; i < 4; ++i) {
            MarkedPoint* mark = x->GetMarkOn(project_scene::PhotoAt(p, i));
            Point2DRandom q;
            mark->GetPosition(q);
            q.x().Value() += 3.0;
            mark->SetPosition(q);
            if (i >= 2) mark->SetObjectPoint(y);
        }
        for (ObjectPoint* point : {x, y}) {
            point->SetApproximation(at);
            point->SetProcessed(1);
        }
        v.SetProject(p);
        return v;
    }
};

TEST_F(ReferencingCommands, WeldHoldsTheModalStateAndCancelUndoesItsWelds) {
    XqView& v = Open();
    const std::string before = project_scene::ArchiveBytes(v.GetProject());
    Fire(ids::kCmdWeldUnreferenced);
    ASSERT_NE(v.GetWeldDialog(), nullptr);
    EXPECT_FALSE(Enabled(ids::kCmdProcess)) << "the modal tool state";
    t::DialogDriver weld(v.GetWeldDialog());
    weld.press(105);
    EXPECT_EQ(v.GetWeldDialog()->GetWeldCount(), 1);
    User().boxes().answerString(ids::kWeldCancelCaption, win32::IDYES);
    weld.press(103);
    t::drain();
    EXPECT_EQ(v.GetWeldDialog(), nullptr);
    EXPECT_TRUE(Enabled(ids::kCmdProcess));
    EXPECT_TRUE(project_scene::ArchiveBytes(v.GetProject()) == before);
}

TEST_F(ReferencingCommands, WithNothingToWeldTheCommandOnlyTells) {
    XqView& v = Make();
    synthetic::Options o;
    o.stations = 4;
    o.points = 12;
    v.SetProject(project_scene::MakeProject(synthetic::Make(o).truth).release());
    Fire(ids::kCmdWeldUnreferenced);
    EXPECT_EQ(v.GetWeldDialog(), nullptr);
    EXPECT_TRUE(Enabled(ids::kCmdProcess));
}

TEST_F(ReferencingCommands, MarkControlPointsOpensTheDialogAndCloseLeavesTheMode) {
    XqView& v = Open();
    v.MarkControlPointsMode();
    ASSERT_NE(v.GetControlPointsDialog(), nullptr);
    EXPECT_EQ(v.GetUiMode(), 13);
    // A project without a control shape gets the three axes.
    EXPECT_EQ(v.GetControlPointsDialog()->GetPointCount(), 4);
    t::DialogDriver(v.GetControlPointsDialog()).press(15);
    EXPECT_EQ(v.GetUiMode(), 0);
    // Reference Mode without a photo window to take as the reference.
    v.ReferenceMode();
    EXPECT_EQ(v.GetUiMode(), 0);
}

}  // namespace
