/*
 * Drives the command processor through its text interface: request lines go into Execute and the
 * replies are compared as text. Tests that need a project attach the fixture's with SetProject,
 * and the order of their lines matters, because marks, the id counter and the walks persist from
 * one request to the next. A fake host plays the application where a test needs a selection or
 * opens and saves projects. It records the paths handed to it, which tells a request refused early
 * from one that reached the host.
 */
#include "conversation/dde_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "conversation/conversation_test_support.h"

namespace {

using convtest::FakeHost;
using convtest::FakeSelection;
using convtest::Fixture;

// One request with the command word and reply text expected back. The pointers are borrowed, so
// strings built at run time must outlive the Check call that reads them.
struct Row {
    const char* line;
    const char* item;
    const char* data;
};

// Rows run in order on one manager, so a row sees what earlier ones changed. A failed expectation
// does not stop the loop, and the trace names the request line it belongs to.
void Check(DDEManager& manager, const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        DdeReply reply = manager.Execute(r.line);
        EXPECT_TRUE(reply.accepted);
        EXPECT_EQ(reply.item, r.item);
        EXPECT_EQ(reply.data, r.data);
    }
}

// Cylinder ids are taken from the object, so the expected replies do not depend on which number
// the fixture's cylinders got.
std::string Id(const Cylinder* c) {
    return std::to_string(c->GetId());
}

TEST(DDEManager, AnswersEachCommandOnTheFixtureProject) {
    Fixture f;
    FakeHost host;
    DDEManager manager(&host);
    manager.SetProject(&f.project);
    const std::string solved =
        "1 " + Id(f.solved) +
        " 500.000000 0.000000 0.000000 0.000000 0.000000 0.000000 4000.000000";
    const std::string getSolved = "GETCYLINDER " + Id(f.solved);
    const std::string getUnsolved = "GETCYLINDER " + Id(f.unsolved);
    // The order of some rows counts. GETNEXTPOINTID uses up an id each time, hence 4 and then 5
    // after the three fixture points. The first MFP row sets the top mark on photo 1, so the next
    // one, naming the same fiducial in other case, answers 0.
    Check(manager, {
                       // Scale 2, a quarter turn about z, then millimetres.
                       {"GETPOINT 1", "GETPOINT", "1 1 1 0 4000.000000 -2000.000000 6000.000000"},
                       {"getpoint 2", "getpoint", "1 2 0 1 0.000000 -1000.000000 -2000.000000"},
                       // Marked once, no position.
                       {"GETPOINT 3", "GETPOINT", "0"},
                       {"GETPOINT 99", "GETPOINT", "0"},
                       {"GETPOINT", "GETPOINT", "0"},
                       {"GETPOINT x1", "GETPOINT", "0"},
                       {"GETNUM3DPOINTS", "GETNUM3DPOINTS", "1 3"},
                       {getSolved.c_str(), "GETCYLINDER", solved.c_str()},
                       {getUnsolved.c_str(), "GETCYLINDER", "0"},
                       {"GETCYLINDER", "GETCYLINDER", "0"},
                       {"GetUnits", "GetUnits", "1 mm"},
                       {"GETPHOTOLIST", "GETPHOTOLIST", "1 1 2 3"},
                       {"GETNEXTPOINTID", "GETNEXTPOINTID", "1 4"},
                       {"GETNEXTPOINTID", "GETNEXTPOINTID", "1 5"},
                       {"  GETNUM3DPOINTS   extra", "GETNUM3DPOINTS", "1 3"},
                       {"FROB 1", "FROB", "Illegal request"},
                       {"RESETLISTS", "RESETLISTS", "1"},
                       {"SETITERATIONTYPE", "SETITERATIONTYPE", "0"},
                       {"SETITERATIONTYPE zero", "SETITERATIONTYPE", "0"},
                       {"MFP 1 top 10 20", "MFP", "1"},
                       {"MFP 1 TOP 11 21", "MFP", "0"},
                       {"MFP 1 Right 10 20", "MFP", "0"},
                       {"MFP 4 Left 10 20", "MFP", "0"},
                       {"MFP 2 Left nan 20", "MFP", "0"},
                       {"MFP 2 Left 10", "MFP", "0"},
                   });
    // The reply alone would not show that the mark reached the project. Photo numbers count from
    // 1, so photo 1 of the request is photos[0] here.
    EXPECT_EQ(
        f.photos[0]->IsFiducialMarked(static_cast<Fiducial*>(f.camera->GetFiducials()->idAt(0))),
        1);
}

// With neither host nor project, a known command still gets an accepted reply, "0", and an unknown
// word gets "Illegal request". Only a line without any token is refused outright.
TEST(DDEManager, EmptyRequestsAreRefusedAndNoProjectAnswersZero) {
    DDEManager manager;
    for (const char* line : {"", "   "}) EXPECT_FALSE(manager.Execute(line).accepted) << line;
    Check(manager, {
                       {"GETNUM3DPOINTS", "GETNUM3DPOINTS", "0"},
                       {"GETNEXTPOINT", "GETNEXTPOINT", "0"},
                       {"GETNEXTPOINTID", "GETNEXTPOINTID", "0"},
                       {"MP 1 1 1 1", "MP", "0"},
                       {"OPENPROJECT /tmp/x.zvr", "OPENPROJECT", "0"},
                       {"SAVEPROJECT /tmp/x.zvr", "SAVEPROJECT", "0"},
                       {"nonsense", "nonsense", "Illegal request"},
                   });
}

TEST(DDEManager, TokensSplitAtBlanksAndAQuotedLastArgumentKeepsItsBlanks) {
    using V = std::vector<std::string>;
    EXPECT_EQ(DDEManager::Tokenize("  MP  1 2   3 4  "), (V{"MP", "1", "2", "3", "4"}));
    EXPECT_EQ(DDEManager::Tokenize("OPENPROJECT \"/a b/c d.zvr\""),
              (V{"OPENPROJECT", "/a b/c d.zvr"}));
    EXPECT_EQ(DDEManager::Tokenize("OPENPROJECT /a/b.zvr"), (V{"OPENPROJECT", "/a/b.zvr"}));
    // A quote that does not close at the end is an ordinary character.
    EXPECT_EQ(DDEManager::Tokenize("OPENPROJECT \"/a b"), (V{"OPENPROJECT", "\"/a", "b"}));
    // Quotes group blanks only in an argument. Here the quoted text starts at the command word, so
    // it is split and keeps its quote characters.
    EXPECT_EQ(DDEManager::Tokenize("\"x y\""), (V{"\"x", "y\""}));
}

TEST(DDEManager, IterationsSkipPointsWithoutPositionAndPointsDeletedMeanwhile) {
    Fixture f;
    ObjectPoint* fourth = f.AddPoint();
    // An approximate position is enough for the walk to return the point, with both flags 0. Its z
    // of 1 comes back as 2000: times the project scale 2, times 1000 for millimetres.
    fourth->SetApproximation(
        Point3DRandom(RandomVariable(0.0), RandomVariable(0.0), RandomVariable(1.0)));
    DDEManager manager;
    manager.SetProject(&f.project);
    EXPECT_EQ(manager.Execute("GETNEXTPOINT").data, "1 1 1 0 4000.000000 -2000.000000 6000.000000");
    // Deleted after the walk has started and taken its ids, so the next request must look up an id
    // that no longer exists and move on.
    f.DeletePoint(f.control);
    // Point 2 went, 3 has no position.
    EXPECT_EQ(manager.Execute("GETNEXTPOINT").data, "1 4 0 0 0.000000 0.000000 2000.000000");
    EXPECT_EQ(manager.Execute("GETNEXTPOINT").data, "0");
    EXPECT_EQ(manager.Execute("RESETLISTS").data, "1");
    // Comparing four characters checks just the success flag and the id: the walk is back at point
    // 1.
    EXPECT_EQ(manager.Execute("GETNEXTPOINT").data.substr(0, 4), "1 1 ");

    // Unsolved cylinders anywhere in the walk are passed over.
    f.project.GetFeatures()->insertAt(0, new Cylinder(&f.project, nullptr));
    EXPECT_EQ(manager.Execute("RESETLISTS").data, "1");
    EXPECT_EQ(manager.Execute("GETNEXTCYLINDER").data.substr(0, 4), "1 " + Id(f.solved) + " ");
    EXPECT_EQ(manager.Execute("GETNEXTCYLINDER").data, "0");
}

TEST(DDEManager, TheSelectionIterationWalksWhatTheWindowsSelected) {
    Fixture f;
    FakeHost host;
    DDEManager manager(&host);
    manager.SetProject(&f.project);
    EXPECT_EQ(manager.Execute("SETITERATIONTYPE 1").data, "1");
    // No window offers a selection.
    EXPECT_EQ(manager.Execute("GETNEXTPOINT").data, "0");

    FakeSelection selection;
    // The duplicates are deliberate: a point or cylinder selected more than once is to come up
    // once in the walk.
    selection.points = {f.control, f.processed, f.control};
    selection.features = {f.solved, f.solved};
    host.selection = &selection;
    // The walk above started on an empty selection. Setting the type again, even to the same
    // value, resets it, so the next request reads the new selection.
    EXPECT_EQ(manager.Execute("SETITERATIONTYPE 1").data, "1");
    EXPECT_EQ(manager.Execute("GETNEXTPOINT").data.substr(0, 4), "1 2 ");
    // The rest of the walk is taken: deleting a point it holds is safe.
    f.DeletePoint(f.processed);
    // The fake selection still holds a pointer to the deleted point. It is emptied so that a walk
    // started later cannot read it.
    selection.points.clear();
    EXPECT_EQ(manager.Execute("GETNEXTPOINT").data, "0");
    EXPECT_EQ(manager.Execute("GETNEXTCYLINDER").data.substr(0, 2), "1 ");
    EXPECT_EQ(manager.Execute("GETNEXTCYLINDER").data, "0");

    // Attaching a project resets the walks but keeps the type.
    manager.SetProject(&f.project);
    EXPECT_EQ(manager.GetIterationType(), 1);
    // The answer shows that type 1 still applies: the selection is empty now, while a walk over
    // the whole project would return point 2.
    EXPECT_EQ(manager.Execute("GETNEXTPOINT").data, "0");
}

TEST(DDEManager, MarkPointCreatesThePointAndRaisesTheIdCounter) {
    Fixture f;
    DDEManager manager;
    manager.SetProject(&f.project);
    // Arguments are photo, point id, x and y. Point 40 is created by its first mark; a second mark
    // on photo 2 is refused, but one on photo 3 is accepted. The refused rows leave no points
    // behind: the count is the fixture's three plus point 40, and the next id is 41.
    Check(manager, {
                       {"MP 2 40 10.5 20.25", "MP", "1"},
                       {"MP 2 40 11 21", "MP", "0"},
                       {"MP 3 40 11 21", "MP", "1"},
                       {"mp 1 1 5 5", "mp", "1"},
                       {"MP 1 1 5 5", "MP", "0"},
                       {"MP 0 41 1 1", "MP", "0"},
                       {"MP 9 41 1 1", "MP", "0"},
                       {"MP 1 0 1 1", "MP", "0"},
                       {"MP 1 -3 1 1", "MP", "0"},
                       {"MP 1 abc 1 1", "MP", "0"},
                       {"MP 1 42x 1 1", "MP", "0"},
                       {"MP 1 42 nan 1", "MP", "0"},
                       {"MP 1 42 1 inf", "MP", "0"},
                       {"MP 1 42 1", "MP", "0"},
                       {"MP 1 42 1 1 1", "MP", "0"},
                       {"MP 1 99999999999 1 1", "MP", "0"},
                       {"GETNUM3DPOINTS", "GETNUM3DPOINTS", "1 4"},
                       {"GETNEXTPOINTID", "GETNEXTPOINTID", "1 41"},
                   });
    ObjectPoint* made = f.project.FindObjectPoint(40);
    ASSERT_NE(made, nullptr);
    MarkedPoint* mark = made->GetMarkOn(f.photos[1]);
    ASSERT_NE(mark, nullptr);
    EXPECT_NE(made->GetMarkOn(f.photos[2]), nullptr);
    EXPECT_EQ(made->GetMarkOn(f.photos[0]), nullptr);
    EXPECT_NE(f.processed->GetMarkOn(f.photos[0]), nullptr);
    // A smaller id does not lower the counter.
    EXPECT_EQ(manager.Execute("MP 1 7 1 1").data, "1");
    // Id 41 was used up by the last row of the table, so 42 follows although point 7 has been
    // created since.
    EXPECT_EQ(manager.Execute("GETNEXTPOINTID").data, "1 42");
}

// Shared setup for the file commands. The manager is declared after the project and host it points
// to, so it is built after them and destroyed before them.
class ProjectFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        manager.SetProject(&f.project);
        archive = f.scratch.Path("site.zvr");
        project_test::WriteFile(archive, "BcProject\r\no...");
        // Same extension as the archive but without its opening line, so only a look at the
        // content can tell the two apart.
        other = f.scratch.Path("notes.zvr");
        project_test::WriteFile(other, "my notes\n");
    }
    std::string Reply(const std::string& line) { return manager.Execute(line).data; }

    Fixture f;
    FakeHost host;
    DDEManager manager{&host};
    std::string archive;
    std::string other;
};

TEST_F(ProjectFiles, OpenTakesOnlyExistingArchivesAndNeverLosesWork) {
    // A type other than the default, so that the reset after a successful open can be seen below.
    EXPECT_EQ(Reply("SETITERATIONTYPE 2"), "1");
    host.modified = true;
    EXPECT_EQ(Reply("OPENPROJECT " + archive), "0");
    host.modified = false;
    host.busy = true;
    EXPECT_EQ(Reply("OPENPROJECT " + archive), "0");
    host.busy = false;
    // Unsaved changes or a busy host stop the request before the host is asked to open anything.
    EXPECT_TRUE(host.opened.empty());
    for (const std::string& path :
         {f.scratch.Path("missing.zvr"), other, f.scratch.Path("vtrl3.ini"), f.scratch.Path("")})
        EXPECT_EQ(Reply("OPENPROJECT " + path), "0") << path;
    EXPECT_EQ(Reply("OPENPROJECT"), "0");
    EXPECT_TRUE(host.opened.empty());

    host.openSucceeds = false;
    EXPECT_EQ(Reply("OPENPROJECT " + archive), "0");
    host.openSucceeds = true;
    EXPECT_EQ(Reply("openproject " + archive), "1");
    // A successful open puts the type back to 0, whereas attaching a project with SetProject keeps
    // it.
    EXPECT_EQ(manager.GetIterationType(), 0);
    // The failed attempt counts too, since the host records a path even when opening does not
    // succeed. The successful one is therefore at index 1.
    ASSERT_EQ(host.opened.size(), 2u);
    EXPECT_EQ(host.opened[1], std::filesystem::canonical(archive).string());
}

TEST_F(ProjectFiles, AQuotedPathMayHoldBlanks) {
    const std::string spaced = f.scratch.Path("my site.zvr");
    project_test::WriteFile(spaced, "BcProject\r\n");
    EXPECT_EQ(Reply("OPENPROJECT \"" + spaced + "\""), "1");
    // The extension is accepted in upper case, and the host receives the name as typed, without
    // the quotes.
    EXPECT_EQ(Reply("SAVEPROJECT \"" + f.scratch.Path("new site.ZVR") + "\""), "1");
    ASSERT_EQ(host.saved.size(), 1u);
    EXPECT_EQ(host.saved[0], f.scratch.Path("new site.ZVR"));
}

// An existing file is overwritten only if it is a project archive already: notes.zvr has the right
// extension but is refused and keeps its text. A name not yet in use needs just the extension.
TEST_F(ProjectFiles, SaveWritesOnlyProjectArchives) {
    for (const std::string& path :
         {other, f.scratch.Path("model.obj"), f.scratch.Path("vtrl3.ini"), f.scratch.Path("")})
        EXPECT_EQ(Reply("SAVEPROJECT " + path), "0") << path;
    EXPECT_EQ(Reply("SAVEPROJECT"), "0");
    EXPECT_TRUE(host.saved.empty());
    EXPECT_EQ(project_test::ReadFile(other), "my notes\n");
    EXPECT_EQ(Reply("SAVEPROJECT " + archive), "1");
    EXPECT_EQ(Reply("SAVEPROJECT " + f.scratch.Path("fresh.zvr")), "1");
    EXPECT_EQ(host.saved.size(), 2u);
    // The same path was accepted a moment ago; without a project there is nothing to save, even
    // with a host.
    manager.ClearProject();
    EXPECT_EQ(Reply("SAVEPROJECT " + f.scratch.Path("fresh.zvr")), "0");
}

}  // namespace
