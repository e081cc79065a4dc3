#include "table/edit_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/scripted_user.h"
#include "platform/testsupport/archive_bytes.h"
#include "platform/testsupport/scoped_install.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/gui/v_file_dialog.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "projectui/fake_selection_view.h"
#include "resources/resource_ids.h"
#include "services/progress_test_support.h"
#include "table/edit_table_dlg.h"
#include "table/edit_table_model.h"
#include "table/table_test_support.h"
#include "table/table_view.h"
#include "table/table_view_options.h"
#include "table/v_table_sub_view.h"
#include "windows/thumb_wheel.h"

namespace {

namespace t = vantrel::testing;
using tabletest::Fixture;

// A table viewer on a small project, in a shown MDI frame; the photograph
// windows' selection is a list the test sets.
class TableWindow : public progtest::MonitorTest {
  protected:
    TableWindow() : view(&frame) {
        frame.show();
        VNotifier::instance()->enableMouseMoves(1);
    }
    ~TableWindow() override {
        delete window;
        VNotifier::instance()->enableMouseMoves(0);
    }

    void Open() {
        window = new EditTable(&frame, VFrame(0, 0, 640, 420));
        window->Init(&view, &f.agent, &f.project);
        ASSERT_TRUE(window->IsInitialised());
        window->show();
        // A windowing system maps the window in its own time.
        for (int i = 0; i < 20; ++i) {
            t::drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Settle();
    }
    void Settle() {
        t::drain();
        for (VWindow* w : {static_cast<VWindow*>(Table()), static_cast<VWindow*>(Body())})
            w->updateNow();
    }
    TableView* Table() const { return window->GetTable(); }
    VTableSubView* Body() const { return Table()->GetBody(); }
    EditTableModel* Model() const { return window->GetModel(); }
    // The middle of a row in the body, in the body's pixels.
    int RowY(int row) const {
        return Table()->RowTop(row) - Table()->GetYOffset() + Model()->RowHeight(row) / 2;
    }
    void ClickRow(int row, bool shift = false) {
        if (shift) t::keyDown(Body(), 0x10, t::kShift);
        t::mouseDown(Body(), 20, RowY(row), false, shift ? t::kShift : 0);
        t::mouseUp(Body(), 20, RowY(row), false, shift ? t::kShift : 0);
        if (shift) t::keyUp(Body(), 0x10);
        Settle();
    }
    std::vector<long> Selected() const { return Table()->SelectedIds(); }
    // Whether the row carries the inverted frame: its top-left pixels are
    // dark on the white body.
    bool Framed(int row) {
        VPort port(Body());
        if (!port.open()) return false;
        const int y = Table()->RowTop(row) - Table()->GetYOffset();
        const VColor c = port.pixel(4, y);
        return c.red() < 64 && c.green() < 64;
    }
    // Points 1..n on the x axis, 10 cm apart, marked on both photographs.
    void AddPoints(int n) {
        for (int i = 0; i < n; ++i) f.Add({0.1 * i, 0.01 * (i % 2), 0.0, {0, 1}});
    }

    Fixture f;
    VMdiAppView frame{VFrame(10, 10, 900, 600)};
    project_test::FakeSelectionView view;
    EditTable* window = nullptr;
};

TEST_F(TableWindow, OpensWithThePanelAboveTheTable) {
    AddPoints(5);
    f.Add({1, 1, 1, {0}}, false);  // no coordinates: no row
    Open();
    EXPECT_EQ(window->getTitle(), "Table Viewer");
    EXPECT_EQ(Model()->Rows(), 5);
    int px = 0, py = 0, pw = 0, ph = 0, tx = 0, ty = 0, tw = 0, th = 0;
    window->GetPanel()->getRel(px, py, pw, ph);
    Table()->getRel(tx, ty, tw, th);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    EXPECT_EQ(ty, ph);
    int mw = 0, mh = 0;
    window->GetMinimumSize(mw, mh);
    EXPECT_EQ(mw, pw);
    EXPECT_EQ(mh, ph + 3 * Model()->RowHeight(0));
    // Nothing selected: nothing to edit or fit.
    t::DialogDriver panel(window->GetPanel());
    EXPECT_EQ(panel.text(ids::kPanelCount), "0");
    for (int item : {ids::kPanelFitLine, ids::kPanelFitPlane, ids::kPanelFitGrid,
                     ids::kPanelFixFirst, ids::kPanelFixSecond})
        EXPECT_FALSE(panel.isEnabled(item)) << item;
    for (int item : {ids::kPanelX, ids::kPanelY, ids::kPanelZ, ids::kPanelDistance})
        EXPECT_FALSE(window->GetPanel()->GetWheel(item)->isEnabled()) << item;
    t::saveWindowPng(window, "table_viewer_window");
}

TEST_F(TableWindow, ClicksSelectRowsAndTheFramesFollowTheSelection) {
    AddPoints(6);
    Open();
    ClickRow(1);
    EXPECT_EQ(Selected(), (std::vector<long>{2}));
    EXPECT_TRUE(Framed(1));
    EXPECT_FALSE(Framed(0));
    ClickRow(3, true);
    ClickRow(4, true);
    EXPECT_EQ(Selected(), (std::vector<long>{2, 4, 5}));
    EXPECT_TRUE(Framed(3) && Framed(4));
    // Shift on a selected row takes it out; the current row moves to the
    // first one left.
    ClickRow(3, true);
    EXPECT_EQ(Selected(), (std::vector<long>{2, 5}));
    EXPECT_FALSE(Framed(3));
    EXPECT_EQ(Table()->GetCurrentRow(), 1);
    // A plain click on a selected row keeps that row alone.
    ClickRow(4);
    EXPECT_EQ(Selected(), (std::vector<long>{5}));
    EXPECT_FALSE(Framed(1));
    // Shift on the only selected row leaves none and the current row.
    ClickRow(4, true);
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(Framed(4));
    EXPECT_EQ(Table()->GetCurrentRow(), 4);
    // Arrow keys do nothing in this table.
    t::typeKey(Body(), 0x28);
    EXPECT_EQ(Table()->GetCurrentRow(), 4);
}

TEST_F(TableWindow, ScrollingLeavesTheSameScreenAsAFullRepaint) {
    AddPoints(60);
    Open();
    ClickRow(2);
    ClickRow(5, true);
    ASSERT_TRUE(Table()->isScrollBarShown(true));
    for (int steps : {1, 3, -2, 10}) {
        Table()->VerticalScrolled(Table()->GetFirstRow() + steps);
        Settle();
        const std::string scrolled = t::saveWindowPng(Body(), "table_scrolled");
        Body()->invalidate();
        Settle();
        const std::string repainted = t::saveWindowPng(Body(), "table_repainted");
        const t::PngPixels a = t::readPng(scrolled), b = t::readPng(repainted);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a.rgb, b.rgb) << "after scrolling by " << steps;
    }
    // Past the end the bar holds at its last position.
    Table()->VerticalScrolled(1000);
    EXPECT_EQ(Table()->GetFirstRow(), 60 - Table()->VisibleRows());
}

TEST_F(TableWindow, AHeaderClickSortsAndTheSelectionStaysWithItsPoints) {
    for (double x : {3.0, 1.0, 2.0, 0.0}) f.Add({x, 0, 0, {0, 1}});
    Open();
    ClickRow(0);        // id 1, x 3
    ClickRow(3, true);  // id 4, x 0
    VTableSubView* header = Table()->GetColHeader();
    const int xMiddle = Table()->ColLeft(1) + Model()->ColWidth(1) / 2;
    t::click(header, xMiddle, 5);
    Settle();
    EXPECT_EQ(Model()->GetSortColumn(), 1);
    EXPECT_EQ(Model()->IdAt(0), 4);
    EXPECT_EQ(Model()->IdAt(3), 1);
    EXPECT_EQ(Selected(), (std::vector<long>{4, 1}));
    EXPECT_TRUE(Framed(0) && Framed(3));
    EXPECT_FALSE(Framed(1));
    // The current point stays current in its new row.
    EXPECT_EQ(Model()->IdAt(Table()->GetCurrentRow()), 4);
    // A click right of the last column does nothing.
    t::click(header, Model()->TotalWidth() + 20, 5);
    EXPECT_EQ(Model()->GetSortColumn(), 1);
    EXPECT_TRUE(Model()->IsAscending());
}

TEST_F(TableWindow, AQuitDuringAHeaderSortIsQuietAndKeepsTheRows) {
    AddPoints(4);
    Open();
    t::ScriptedUser user;
    user.boxes().answerString(457, win32::IDYES);
    host.quitAt = 2;
    t::click(Table()->GetColHeader(), Table()->ColLeft(0) + 5, 5);
    Settle();
    EXPECT_EQ(Model()->GetSortColumn(), 0);
    EXPECT_TRUE(Model()->IsAscending());
    EXPECT_EQ(Model()->IdAt(0), 1);
    EXPECT_EQ(monitor.TaskCount(), 0);
    EXPECT_EQ(user.boxes().countString(528), 0);
}

TEST_F(TableWindow, DraggingAColumnBorderResizesItNeverBelowOnePixel) {
    AddPoints(3);
    Open();
    VTableSubView* header = Table()->GetColHeader();
    const int edge = Table()->ColLeft(1) - 1;  // right edge of column 0
    const int before = Model()->ColWidth(0);
    t::mouseMove(header, edge, 5);
    EXPECT_EQ(header->GetMode(), VTableSubView::kOverColBorder);
    t::mouseDown(header, edge, 5);
    EXPECT_EQ(header->GetMode(), VTableSubView::kDraggingCol);
    t::mouseMove(header, edge + 30, 5, true);
    EXPECT_EQ(header->GetDragLine(), edge + 30);
    t::mouseUp(header, edge + 30, 5);
    EXPECT_EQ(Model()->ColWidth(0), before + 30);
    EXPECT_EQ(Table()->ColLeft(1), before + 30);
    // Past the column's left edge: one pixel wide.
    const int edge2 = Table()->ColLeft(2) - 1;
    t::mouseMove(header, edge2, 5);
    t::mouseDown(header, edge2, 5);
    t::mouseUp(header, 0, 5);
    EXPECT_EQ(Model()->ColWidth(1), 1);
    // The hover ends 6 pixels from where it began.
    const int edge3 = Table()->ColLeft(3) - 1;
    t::mouseMove(header, edge3, 5);
    ASSERT_EQ(header->GetMode(), VTableSubView::kOverColBorder);
    t::mouseMove(header, edge3 + 1, 5);
    EXPECT_EQ(header->GetMode(), VTableSubView::kOverColBorder);
    t::mouseMove(header, edge3 + 6, 5);
    EXPECT_EQ(header->GetMode(), VTableSubView::kIdle);
}

TEST_F(TableWindow, ThePanelOffersWhatTheSelectedCountAllows) {
    AddPoints(5);
    Open();
    t::DialogDriver panel(window->GetPanel());
    EditTableDlg* dlg = window->GetPanel();
    struct Case {
        int count;
        bool coordinates, distance, line, plane, grid;
    };
    const Case cases[] = {
        {1, true, false, false, false, true},  {2, false, true, false, false, true},
        {3, false, false, false, false, true}, {4, false, false, true, true, true},
        {5, false, false, true, true, true},   {2, false, true, false, false, true},
        {1, true, false, false, false, true},  {0, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        Table()->ClearSelection();
        for (int row = 0; row < c.count; ++row) Table()->SelectRow(row, row > 0);
        if (c.count == 0) window->UpdatePanel();
        EXPECT_EQ(panel.text(ids::kPanelCount), std::to_string(c.count));
        EXPECT_EQ(dlg->GetWheel(ids::kPanelX)->isEnabled(), c.coordinates) << c.count;
        EXPECT_EQ(dlg->GetWheel(ids::kPanelDistance)->isEnabled(), c.distance) << c.count;
        EXPECT_EQ(panel.isEnabled(ids::kPanelFixFirst), c.distance) << c.count;
        EXPECT_EQ(panel.isEnabled(ids::kPanelFitLine), c.line) << c.count;
        EXPECT_EQ(panel.isEnabled(ids::kPanelFitPlane), c.plane) << c.count;
        EXPECT_EQ(panel.isEnabled(ids::kPanelFitGrid), c.grid) << c.count;
        if (c.count == 2) {
            // The first point is fixed, the second moves; their ids show.
            EXPECT_TRUE(panel.isChecked(ids::kPanelFixFirst));
            EXPECT_EQ(panel.text(ids::kPanelFirstId), "1");
            EXPECT_EQ(panel.text(ids::kPanelSecondId), "2");
            EXPECT_NEAR(dlg->GetWheel(ids::kPanelDistance)->GetValue(), Model()->Distance(1, 2),
                        1e-5);
        } else {
            EXPECT_EQ(panel.text(ids::kPanelFirstId), " ");
        }
    }
    // The grid size shown has two decimals and is the one used.
    dlg->SetGridSize(0.123456);
    EXPECT_EQ(panel.text(ids::kPanelGridSize), "0.12");
    EXPECT_DOUBLE_EQ(dlg->GetGridSize(), 0.12);
}

TEST_F(TableWindow, AWheelGestureIsOneUndo) {
    AddPoints(3);
    Open();
    ClickRow(1);  // id 2 at x 0.1
    ThumbWheel* x = window->GetPanel()->GetWheel(ids::kPanelX);
    EXPECT_NEAR(x->GetValue(), 0.1, 1e-9);
    for (int i = 0; i < 5; ++i) x->UpStep();
    x->UpRelease();
    Point3DRandom at;
    ASSERT_TRUE(Model()->GetCoordinates(2, at, true));
    EXPECT_NEAR(at.x().Value(), 0.6, 1e-9);
    // The variances stay the point's own.
    EXPECT_DOUBLE_EQ(at.x().variance(), 0.01);
    // A second gesture commits the first and is undone alone.
    x->DownStep();
    x->DownRelease();
    f.agent.Undo();
    ASSERT_TRUE(Model()->GetCoordinates(2, at, true));
    EXPECT_NEAR(at.x().Value(), 0.6, 1e-9);
    // The distance wheel moves the second point, the first stays.
    ClickRow(0);
    ClickRow(2, true);
    ThumbWheel* distance = window->GetPanel()->GetWheel(ids::kPanelDistance);
    EXPECT_NEAR(distance->GetValue(), 0.2, 1e-9);
    distance->UpStep();
    distance->UpStep();
    distance->UpRelease();
    EXPECT_NEAR(Model()->Distance(1, 3), 1.2, 1e-9);
    Model()->GetCoordinates(1, at, true);
    EXPECT_NEAR(at.x().Value(), 0.0, 1e-12);
    f.agent.Undo();
    EXPECT_NEAR(Model()->Distance(1, 3), 0.2, 1e-9);
}

// Four points near the x axis with y 0, 0.01, 0, 0.01.
TEST_F(TableWindow, ALineFitIsAppliedOnYesAndUndoneWhole) {
    AddPoints(4);
    Open();
    t::ScriptedUser user;
    window->SelectAll();
    // No: every point stays.
    user.boxes().answerString(ids::kLineFitQuestion, win32::IDNO);
    user.boxes().answerString(ids::kLineFitQuestion, win32::IDYES);
    t::DialogDriver(window->GetPanel()).press(ids::kPanelFitLine);
    Point3DRandom at;
    Model()->GetCoordinates(2, at, true);
    EXPECT_DOUBLE_EQ(at.y().Value(), 0.01);
    // Yes: the points lie on the line, and Undo brings all of them back.
    t::DialogDriver(window->GetPanel()).press(ids::kPanelFitLine);
    EXPECT_EQ(user.boxes().countString(ids::kLineFitQuestion), 2);
    EXPECT_EQ(user.boxes().countString(ids::kLineFitFailed), 0);
    for (long id : {1L, 2L, 3L, 4L}) {
        Model()->GetCoordinates(id, at, true);
        EXPECT_NEAR(at.y().Value(), 0.002 + 0.02 * at.x().Value(), 1e-4) << id;
    }
    Settle();
    f.agent.Undo();
    for (long id : {1L, 2L, 3L, 4L}) {
        Model()->GetCoordinates(id, at, true);
        EXPECT_DOUBLE_EQ(at.y().Value(), (id - 1) % 2 ? 0.01 : 0.0) << id;
    }
    EXPECT_EQ(view.suspended, 0);
}

TEST_F(TableWindow, FitsThatCannotRunSayWhyAndChangeNothing) {
    AddPoints(4);
    Open();
    t::ScriptedUser user;
    window->SelectAll();
    // A grid of no size is refused before anything is snapped.
    window->FitToGrid(0.0);
    window->FitToGrid(-1.0);
    EXPECT_EQ(user.boxes().countString(ids::kGridFitFailed), 2);
    // Four points on one line give no plane.
    for (int i = 0; i < 4; ++i) {
        Point3DRandom p(RandomVariable(0.1 * i), RandomVariable(0), RandomVariable(0));
        Model()->SetCoordinates(i + 1, p, false);
    }
    f.agent.Commit();
    const testsupport::Bytes before = testsupport::ArchiveBytes().write(f.project);
    window->FitToPlane(0);
    EXPECT_EQ(user.boxes().countString(ids::kPlaneFitFailed), 1);
    EXPECT_EQ(testsupport::ArchiveBytes().write(f.project), before);
}

TEST_F(TableWindow, AQuitWhileAFitIsWrittenLeavesEveryPointAsItWas) {
    AddPoints(6);
    Open();
    window->SelectAll();
    f.agent.Commit();
    const testsupport::Bytes before = testsupport::ArchiveBytes().write(f.project);
    t::ScriptedUser user;
    user.boxes().answerString(457, win32::IDYES);
    // The grid is snapped at once; the write is quit at its third point.
    host.onPump = [this] {
        if (!host.names.empty() && host.names.back() == "Setting Project Coordinates" &&
            host.steps.back() == 3)
            host.quitAt = 3;
    };
    window->FitToGrid(0.25);
    EXPECT_EQ(testsupport::ArchiveBytes().write(f.project), before);
    EXPECT_EQ(user.boxes().countString(ids::kGridFitFailed), 0);
    EXPECT_EQ(user.boxes().countString(528), 0);
    EXPECT_EQ(monitor.TaskCount(), 0);
    EXPECT_FALSE(VNotifier::instance()->isBusy());
    EXPECT_EQ(view.suspended, 0);
    // Without a quit the snap is applied.
    host.onPump = nullptr;
    host.quitAt = 0;
    window->FitToGrid(0.25);
    Point3DRandom at;
    Model()->GetCoordinates(2, at, true);
    EXPECT_DOUBLE_EQ(at.x().Value(), 0.0);
    Model()->GetCoordinates(3, at, true);
    EXPECT_DOUBLE_EQ(at.x().Value(), 0.25);
}

// While redrawing is suspended, notices wait and are replayed one by one on
// resume; a notice that finds more than ten queued rebuilds the table.
TEST_F(TableWindow, NoticesQueuedWhileSuspendedReplayOrRebuild) {
    AddPoints(14);
    Open();
    auto move = [this](int count) {
        for (int id = 1; id <= count; ++id) {
            ObjectPoint* p = f.points[static_cast<std::size_t>(id - 1)];
            Point3DRandom at;
            p->GetPosition(at);
            at.z().Value() += 1.0;
            p->SetApproximation(at);
            p->NotifyChanged();
            p->NotifyChanged();  // the same point is queued once
        }
    };
    for (int count : {10, 11, 12}) {
        window->SetUpdatesSuspended(1);
        move(count);
        // Each point tells twice: the eleventh's second notice finds eleven
        // queued.
        EXPECT_EQ(window->Overflowed(), count >= 11 ? 1 : 0) << count;
        EXPECT_EQ(window->QueuedNotices(), std::min(count, 11)) << count;
        window->SetUpdatesSuspended(0);
        EXPECT_EQ(window->QueuedNotices(), 0);
        EXPECT_EQ(window->Overflowed(), 0);
        Point3DRandom at;
        Model()->GetCoordinates(count, at, true);
        EXPECT_GT(at.z().Value(), 0.5) << count;
    }
    // A point losing its coordinates while suspended loses its row on resume.
    ClickRow(0);
    window->SetUpdatesSuspended(1);
    f.points[0]->ResetApproximation();
    window->SetUpdatesSuspended(0);
    EXPECT_EQ(Model()->RowOf(1), -1);
    EXPECT_TRUE(Selected().empty());
    // Any change of the project while suspended rebuilds.
    window->SetUpdatesSuspended(1);
    f.project.GetRegistration()->Notify(&f.project);
    EXPECT_EQ(window->Overflowed(), 1);
    window->SetUpdatesSuspended(0);
    EXPECT_EQ(Model()->Rows(), 13);
}

TEST_F(TableWindow, TheSelectionGoesToAndComesFromThePhotographs) {
    AddPoints(5);
    Open();
    view.picked = {4, 2, 99};
    t::DialogDriver(window->GetPanel()).press(ids::kPanelFromPhoto);
    EXPECT_EQ(Selected(), (std::vector<long>{2, 4}));
    ClickRow(0, true);
    t::DialogDriver(window->GetPanel()).press(ids::kPanelToPhoto);
    EXPECT_EQ(view.selectedById, (std::vector<long>{1, 2, 4}));
    // Nothing picked in the photographs clears the table's selection.
    view.picked.clear();
    t::DialogDriver(window->GetPanel()).press(ids::kPanelFromPhoto);
    EXPECT_TRUE(Selected().empty());
    t::DialogDriver(window->GetPanel()).press(ids::kPanelSelectAll);
    EXPECT_EQ(Selected(), (std::vector<long>{1, 2, 3, 4, 5}));
    EXPECT_EQ(t::DialogDriver(window->GetPanel()).text(ids::kPanelCount), "5");
}

TEST_F(TableWindow, TheSelectionSurvivesAProjectSwap) {
    AddPoints(4);
    Open();
    ClickRow(1);
    ClickRow(3, true);
    // The solved copy: the same ids at new places, without point 4.
    Fixture solved;
    for (int i = 0; i < 3; ++i) solved.Add({5.0 + i, 0, 0, {0, 1}});
    window->SetProject(&solved.project);
    Settle();
    EXPECT_EQ(Model()->Rows(), 3);
    EXPECT_EQ(Selected(), (std::vector<long>{2}));
    Point3DRandom at;
    Model()->GetCoordinates(2, at, true);
    EXPECT_DOUBLE_EQ(at.x().Value(), 6.0);
    EXPECT_TRUE(Framed(1));
    window->SetProject(&f.project);
}

TEST_F(TableWindow, TheOptionsDialogKeepsOrRestoresItsChoices) {
    AddPoints(2);
    Open();
    t::ScriptedUser user;
    user.onDialog("TABLEVIEWOPTIONS", [](t::DialogDriver& d) {
        d.chooseRadio(ids::kOptionsLineAxis);
        d.chooseRadio(ids::kOptionsPlanePlane);
        d.setText(ids::kOptionsGridSize, "0.5");
        d.press(ids::kOptionsOk);
    });
    user.onDialog("TABLEVIEWOPTIONS", [](t::DialogDriver& d) {
        EXPECT_TRUE(d.isChecked(ids::kOptionsLineAxis));
        d.chooseRadio(ids::kOptionsBestLine);
        d.setText(ids::kOptionsGridSize, "0.001");
        d.press(ids::kOptionsCancel);
    });
    user.onDialog("TABLEVIEWOPTIONS", [](t::DialogDriver& d) {
        // Cancel put the last choices back; below 0.01 is held at 0.01.
        EXPECT_TRUE(d.isChecked(ids::kOptionsLineAxis));
        EXPECT_EQ(d.text(ids::kOptionsGridSize), "0.50");
        EXPECT_EQ(d.text(ids::kOptionsUnits), "m");
        d.setText(ids::kOptionsGridSize, "0.001");
        d.screenshot("table_view_options");
        d.press(ids::kOptionsOk);
    });
    t::DialogDriver panel(window->GetPanel());
    panel.press(ids::kPanelOptions);
    EditTableDlg* dlg = window->GetPanel();
    EXPECT_EQ(dlg->GetLineFitMode(), 2);
    EXPECT_EQ(dlg->GetPlaneFitMode(), 1);
    EXPECT_DOUBLE_EQ(dlg->GetGridSize(), 0.5);
    EXPECT_EQ(panel.text(ids::kPanelLineMode), "Parallel Axis");
    EXPECT_EQ(panel.text(ids::kPanelPlaneMode), "Parallel Plane");
    panel.press(ids::kPanelOptions);
    EXPECT_EQ(dlg->GetLineFitMode(), 2);
    panel.press(ids::kPanelOptions);
    EXPECT_DOUBLE_EQ(dlg->GetGridSize(), 0.01);
    EXPECT_EQ(user.pendingHandlers(), 0);
}

TEST_F(TableWindow, SaveReportWritesTheTableWhereTheUserChose) {
    AddPoints(3);
    Open();
    testsupport::TempFolder folder;
    std::vector<std::string> answers = {folder.path() + "/new/points.txt", "",
                                        folder.path() + "/file/points.txt"};
    std::size_t asked = 0;
    testsupport::ScopedInstall<std::unique_ptr<VFileDialogBackend>> files(
        setFileDialogBackend,
        std::make_unique<ScriptedFileDialog>([&](const VFileDialogRequest& request) {
            EXPECT_EQ(request.title, "Export Table ");
            VFileDialogAnswer answer;
            answer.path = answers[asked++];
            answer.chosen = !answer.path.empty();
            answer.filterIndex = 1;
            return answer;
        }));
    t::ScriptedUser user;
    t::DialogDriver panel(window->GetPanel());
    // A folder that is missing is made.
    panel.press(ids::kPanelSaveReport);
    std::ifstream in(answers[0], std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "Project Scale State: Not scaled\r");
    // Cancelled: nothing is written or said.
    panel.press(ids::kPanelSaveReport);
    // A folder that cannot be made: the disk message, no file.
    std::ofstream(folder.path() + "/file") << "in the way";
    panel.press(ids::kPanelSaveReport);
    EXPECT_EQ(asked, 3u);
    EXPECT_EQ(user.boxes().countString(405), 1);
    EXPECT_EQ(user.boxes().countString(ids::kCannotExportTable), 0);
    EXPECT_FALSE(std::filesystem::exists(answers[2]));
}

}  // namespace
