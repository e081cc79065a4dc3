/*
 * Checks the point table's model directly, with no window: a fixture supplies a project, its
 * points and a change agent, and the model is built on them once the points are in place. The
 * tests then drive sorting, cell texts, project swaps and coordinate writes through the public
 * calls and compare ids, texts and sizes. Rows move with each sort, so most checks go through
 * point ids, which stay with their points. The fitting of texts needs no model, only a measure
 * with fixed character widths, and the last test quits a sort through a scripted progress host.
 */
#include "table/edit_table_model.h"

#include <gtest/gtest.h>

#include "fitting/affine.h"
#include "platform/win32/message_box.h"
#include "services/progress_test_support.h"
#include "services/user_terminated_exception.h"
#include "table/table_test_support.h"

namespace {

using tabletest::Fixture;

std::vector<long> Ids(EditTableModel& model) {
    std::vector<long> ids;
    for (int row = 0; row < model.Rows(); ++row) ids.push_back(model.IdAt(row));
    return ids;
}

// Drops the cell's kind. Outside the table the result is empty, because CellText leaves the fresh
// string untouched.
std::string Cell(EditTableModel& model, int row, int col) {
    std::string text;
    model.CellText(row, col, text);
    return text;
}

// Ids 1..4: x 2, 1, 2, 0; photographs 2, 1, 0, 2; a fifth point has no
// coordinates and never becomes a row.
void AddSortPoints(Fixture& f) {
    f.Add({2, 0, 5, {0, 1}});
    f.Add({1, 0, 5, {0}});
    f.Add({2, 0, 5, {}});
    f.Add({0, 0, 5, {0, 1}});
    f.Add({9, 9, 9, {1}}, false);
}

TEST(EditTableModel, NoPointsWithCoordinatesGiveNoRowsAndNoCells) {
    Fixture f;
    f.Add({1, 2, 3, {0}}, false);
    EditTableModel model(&f.agent, &f.project);
    EXPECT_EQ(model.Rows(), 0);
    EXPECT_EQ(model.Cols(), 7);
    std::string text = "kept";
    // Runs one column past each end, so a missing row and a missing column must both give kNoCell.
    for (int col = -1; col <= 7; ++col) EXPECT_EQ(model.CellText(0, col, text), 3);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(model.IdAt(0), -1);
    EXPECT_EQ(model.RowOf(1), -1);
    EXPECT_EQ(model.TotalHeight(), 0);
    // Column widths do not depend on rows: seven columns of 30 pixels remain in an empty table.
    EXPECT_EQ(model.TotalWidth(), 7 * 30);
}

TEST(EditTableModel, SortsStablyBothWaysOnEveryColumn) {
    Fixture f;
    AddSortPoints(f);
    EditTableModel model(&f.agent, &f.project);
    // The constructor has already sorted by id, which matters for the first case below.
    EXPECT_EQ(model.GetSortColumn(), 0);
    EXPECT_EQ(Ids(model), (std::vector<long>{1, 2, 3, 4}));

    struct Case {
        int col;
        std::vector<long> ascending, descending;
    };
    // y, z, tightness and angle are equal for all: the project's order stays.
    const Case cases[] = {
        {0, {1, 2, 3, 4}, {4, 3, 2, 1}}, {1, {4, 2, 1, 3}, {1, 3, 2, 4}},
        {2, {1, 2, 3, 4}, {1, 2, 3, 4}}, {3, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {4, {3, 2, 1, 4}, {1, 4, 2, 3}}, {5, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {6, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        model.SortByColumn(c.col);
        // Column 0 is already sorted ascending, so the first click on it reverses the order and a
        // second is needed. The other columns are new when reached and start ascending.
        if (!model.IsAscending()) model.SortByColumn(c.col);
        EXPECT_TRUE(model.IsAscending());
        EXPECT_EQ(Ids(model), c.ascending) << "column " << c.col;
        model.SortByColumn(c.col);
        EXPECT_FALSE(model.IsAscending());
        // Descending is not the ascending list read backwards: by x, points 1 and 3 tie at 2 and
        // stay 1, 3, giving 1, 3, 2, 4 and not 3, 1, 2, 4.
        EXPECT_EQ(Ids(model), c.descending) << "column " << c.col;
    }
    // Another column starts ascending; one outside the table is ignored.
    model.SortByColumn(1);
    EXPECT_TRUE(model.IsAscending());
    model.SortByColumn(7);
    EXPECT_EQ(model.GetSortColumn(), 1);
    EXPECT_EQ(Ids(model), (std::vector<long>{4, 2, 1, 3}));
}

TEST(EditTableModel, CellTextsInTheProjectUnitAndTheUserFrame) {
    Fixture f;
    f.Add({1.5, -0.25, 2, {0, 1}});
    f.Add({1, 2, 3, {1}});
    Units mm;
    mm.SetUnit(Units::kMillimetres);
    f.project.SetUnits(mm);
    EditTableModel model(&f.agent, &f.project);
    EXPECT_EQ(model.Title(0), "Id");
    EXPECT_EQ(model.Title(4), "Photos");
    EXPECT_EQ(model.Title(5), "Tightness");
    EXPECT_EQ(model.Title(6), "Angle");

    std::string text;
    EXPECT_EQ(model.CellText(0, 0, text), 1);
    EXPECT_EQ(text, "1");
    EXPECT_EQ(model.CellText(0, 1, text), 2);
    // The project keeps metres: 1.5 m is shown as 1500 mm, with six decimals.
    EXPECT_EQ(text, "1500.000000");
    EXPECT_EQ(Cell(model, 0, 2), "-250.000000");
    EXPECT_EQ(model.CellText(0, 4, text), 0);
    // Photographs 0 and 1 of the fixture show as 1 and 2. The list is a text cell, so it is never
    // shortened like a real.
    EXPECT_EQ(text, "1,2");
    // Marked on one photograph: no tightness, no angle.
    EXPECT_EQ(model.CellText(1, 5, text), 0);
    EXPECT_EQ(text, "n/a");
    EXPECT_EQ(model.CellText(1, 6, text), 0);
    EXPECT_EQ(text, "n/a");

    // A scale of 2 in force: the user frame doubles the model frame.
    auto* scale = new Affine();
    scale->SetType(1);
    scale->SetScale(2);
    f.project.SetAxesTransform(scale);
    // The model holds on to the units and transform it took earlier; Refresh makes it take the new
    // scale.
    model.Refresh();
    EXPECT_EQ(Cell(model, 0, 1), "3000.000000");
    // Unit and scale both apply: 3 m is 3000 mm, doubled to 6000.
    EXPECT_EQ(Cell(model, 1, 3), "6000.000000");
}

// Every character 6 pixels wide, the point 3 and the minus sign 4.
class FakeFont : public EditTableModel::TextMeasure {
  public:
    int Width(const std::string& text) const override {
        int width = 0;
        // With these widths "123.46" takes 5 * 6 + 3 = 33 pixels, and "-123.5" takes 4 + 4 * 6 + 3
        // = 31.
        for (char c : text) width += c == '.' ? 3 : c == '-' ? 4 : 6;
        return width;
    }
};

TEST(EditTableModel, FitsCellTextsToTheirColumn) {
    const FakeFont font;
    struct Case {
        int kind;
        const char* text;
        int avail;
        const char* shown;
    };
    const Case cases[] = {
        {2, "123.456789", 100, "123.456789"},     // fits as it is
        {2, "123.456789", 40, "123.46"},          // (40 - 18 - 3 - 4) / 6 = 2 decimals
        {2, "-123.456789", 40, "-123.5"},         // the sign takes its room
        {2, "123.456789", 20, "123"},             // no room for a point: whole
        {2, "99.700000", 13, "###############"},  // rounding up no longer fits
        {2, "12345.000000", 20, "###############"},
        {1, "123456", 30, "###############"},
        {0, "1,2,3,4", 30, "###############"},
        {0, "n/a", 30, "n/a"},
        {3, "", 30, ""},
    };
    // In the 13 pixel case "99" would fit at 12, but 99.7 rounds to "100", which needs 18, so hash
    // marks appear instead of a wrong number.
    for (const Case& c : cases)
        EXPECT_EQ(EditTableModel::FitText(c.kind, c.text, c.avail, font), c.shown)
            << c.text << " in " << c.avail;
}

TEST(EditTableModel, RowsFollowPointIdsThroughResortsAndProjectSwaps) {
    Fixture f;
    AddSortPoints(f);
    EditTableModel model(&f.agent, &f.project);
    EXPECT_EQ(model.RowOf(4), 3);
    model.SortByColumn(1);
    EXPECT_EQ(model.RowOf(4), 0);
    EXPECT_EQ(model.IdAt(model.RowOf(3)), 3);
    EXPECT_EQ(model.RowOf(5), -1);

    // A new project keeps the sort column and direction.
    Fixture other;
    other.Add({5, 0, 0, {0}});
    other.Add({-5, 0, 0, {0}});
    // The second sort on x turns the order to descending. In the new project that puts x 5 before
    // x -5, so ids 1, 2 show that the direction was kept.
    model.SortByColumn(1);
    model.SetProject(&other.project);
    EXPECT_EQ(model.GetSortColumn(), 1);
    EXPECT_FALSE(model.IsAscending());
    EXPECT_EQ(Ids(model), (std::vector<long>{1, 2}));
    EXPECT_EQ(model.SetRowHeight(1, 40), 1);
    EXPECT_EQ(model.SetRowHeight(2, 40), 0);
    // One row at the default 20 and one at 40; the refused call for row 2 added nothing.
    EXPECT_EQ(model.TotalHeight(), 60);
    model.ResetRowHeights();
    EXPECT_EQ(model.TotalHeight(), 40);
}

TEST(EditTableModel, ClassifiesChangedPoints) {
    Fixture f;
    ObjectPoint* a = f.Add({1, 0, 0, {0}});
    ObjectPoint* b = f.Add({2, 0, 0, {0}}, false);
    EditTableModel model(&f.agent, &f.project);
    EXPECT_EQ(model.Rows(), 1);
    EXPECT_EQ(model.Classify(a), EditTableModel::kCellsChanged);
    EXPECT_EQ(model.Classify(b), EditTableModel::kNoChange);
    EXPECT_EQ(model.AddPoint(b), 0);

    b->SetApproximation(Point3DRandom(RandomVariable(0), RandomVariable(0), RandomVariable(0)));
    b->SetProcessed(1);
    // Classify does more than report: it adds the row itself, as the next checks show.
    EXPECT_EQ(model.Classify(b), EditTableModel::kRowAdded);
    EXPECT_EQ(Ids(model), (std::vector<long>{1, 2}));
    EXPECT_EQ(model.AddPoint(b), 0);
    // RemovePoint refuses while the point still has coordinates; RemoveRow is the call that
    // ignores them.
    EXPECT_EQ(model.RemovePoint(b), 0);

    b->SetProcessed(0);
    b->ResetApproximation();
    // Without this the removal below could fail merely because the point still counted as having
    // coordinates.
    ASSERT_FALSE(b->HasApproximation(0));
    EXPECT_EQ(model.Classify(b), EditTableModel::kRowRemoved);
    EXPECT_EQ(Ids(model), (std::vector<long>{1}));
}

TEST(EditTableModel, WritesCoordinatesBackKeepingVariancesWithUndo) {
    Fixture f;
    f.Add({0, 0, 0, {0}});
    f.Add({3, 4, 0, {0}});
    f.Add({1, 1, 1, {0}});
    EditTableModel model(&f.agent, &f.project);
    EXPECT_DOUBLE_EQ(model.Distance(1, 2), 5);
    EXPECT_EQ(model.Distance(1, 9), 0);

    // Nothing for a distance of 0 or for points that coincide.
    model.SetDistance(0, 1, 2);
    EXPECT_DOUBLE_EQ(model.Distance(1, 2), 5);
    model.SetDistance(2, 1, 1);
    EXPECT_DOUBLE_EQ(model.Distance(1, 2), 5);

    // Closes the change so far, so that the Undo below takes back only the move made by
    // SetDistance.
    f.agent.Commit();
    model.SetDistance(10, 1, 2);
    Point3DRandom moved;
    ASSERT_EQ(model.GetCoordinates(2, moved, false), 1);
    // Point 1 is at the origin and point 2 at (3, 4), so the direction is (0.6, 0.8) and a
    // distance of 10 gives (6, 8).
    EXPECT_DOUBLE_EQ(moved.x().Value(), 6);
    EXPECT_DOUBLE_EQ(moved.y().Value(), 8);
    EXPECT_DOUBLE_EQ(moved.x().variance(), 0.01);
    EXPECT_DOUBLE_EQ(moved.z().variance(), 0.03);
    f.agent.Undo();
    ASSERT_EQ(model.GetCoordinates(2, moved, false), 1);
    EXPECT_DOUBLE_EQ(moved.x().Value(), 3);

    // Selected points out and back, in row order.
    const std::set<long> ids{3, 1};
    auto selected = model.SelectedPoints(ids, true);
    ASSERT_TRUE(selected.has_value());
    ASSERT_EQ(selected->size(), 2u);
    // Rows are sorted by id, so entry 0 is point 1 and entry 1 is point 3, whose x is 1.
    EXPECT_DOUBLE_EQ((*selected)[1].x(), 1);
    (*selected)[0] = Point3DDouble(7, 7, 7);
    EXPECT_EQ(model.ApplyPoints(ids, *selected, true), 1);
    ASSERT_EQ(model.GetCoordinates(1, moved, false), 1);
    EXPECT_DOUBLE_EQ(moved.y().Value(), 7);
    // Fewer values than rows: refused, never read past the end.
    EXPECT_EQ(model.ApplyPoints(ids, {Point3DDouble(0, 0, 0)}, true), 0);
    EXPECT_EQ(model.SetCoordinates(9, moved, false), 0);
}

// A Quit while the rows are sorted passes out and leaves the rows, their
// order and the sort state as they were.
using EditTableModelProgress = progtest::MonitorTest;

TEST_F(EditTableModelProgress, AQuitDuringASortKeepsTheRows) {
    Fixture f;
    AddSortPoints(f);
    EditTableModel model(&f.agent, &f.project);
    model.SortByColumn(1);
    // Quit asks whether to stop; the user says yes.
    win32::ScopedMessageBoxBackend boxes(std::make_unique<win32::ScriptedMessageBox>());
    static_cast<win32::ScriptedMessageBox&>(boxes.backend()).answerString(457, win32::IDYES);
    host.quitAt = 2;
    // Had this sort finished, the order would be descending, 1, 3, 2, 4; the checks below
    // therefore catch a direction flipped before the rows were ready.
    EXPECT_THROW(model.SortByColumn(1), UserTerminatedException);
    EXPECT_EQ(model.GetSortColumn(), 1);
    EXPECT_TRUE(model.IsAscending());
    EXPECT_EQ(Ids(model), (std::vector<long>{4, 2, 1, 3}));
    EXPECT_EQ(model.TotalHeight(), 4 * 20);
    // The progress task must be closed even when the exception leaves the sort.
    EXPECT_EQ(monitor.TaskCount(), 0);
}

}  // namespace
