/*
 * Shows a project's points in a table below a panel that edits coordinates and distances, fits the
 * selection to a line, plane or grid, and saves a report. Init builds the panel, model and table
 * and registers with the project, its point collections and their points, whose notices then
 * arrive in OnChange. While updates are suspended the notices are queued, and
 * SetUpdatesSuspended(0) replays them or rebuilds the table. Edits go through the model and are
 * committed or undone through the change agent, with selfEdit set so that the view passes over
 * notices of its own writes.
 */
#include "table/edit_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unordered_set>

#include "features/object_point.h"
#include "fitting/basic_affine.h"
#include "fitting/colinear.h"
#include "fitting/coplanar.h"
#include "fitting/snap_to_grid.h"
#include "model/project.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_font.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "projectui/selection_view.h"
#include "resources/resource_ids.h"
#include "services/changable_collection.h"
#include "services/change_agent.h"
#include "services/collection_reg_chng.h"
#include "services/math_exception.h"
#include "services/messages.h"
#include "services/owning_ord_collect.h"
#include "services/registered_object.h"
#include "services/registration.h"
#include "services/text_file_writer.h"
#include "services/user_terminated_exception.h"
#include "table/edit_table_dlg.h"
#include "table/edit_table_model.h"
#include "table/table_file_writer.h"
#include "table/table_view.h"
#include "windows/ext_file_selector.h"

VANTREL_DEFINE_CLASS(EditTable, XqMdiView)

namespace {

constexpr int kCannotWriteFile = 373;
constexpr int kAppTitle = 329;
// Column widths in characters. Init multiplies them by the average character width, so 12 becomes
// 96 pixels in a font 8 pixels wide.
constexpr int kColumnChars[7] = {5, 12, 12, 12, 11, 12, 10};

enum FitKind { kLineFit = 0, kPlaneFit = 1, kGridFit = 2 };

// Busy mode for as long as the scope runs, however it is left.
class BusyScope {
  public:
    BusyScope() { VNotifier::instance()->beginWait(); }
    ~BusyScope() { VNotifier::instance()->endWait(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// Puts the residual and its unit into the question string and returns the button pressed; Fit goes
// on only for IDYES.
int AskFitResult(int captionId, int questionId, double residual, const std::string& unit) {
    win32::MessageBoxRequest box;
    box.owner = GetMessageOwner();
    box.caption = win32::loadString(captionId);
    box.text =
        TextFileWriter::Format(win32::loadString(questionId).c_str(), residual, unit.c_str());
    // The second button, No, is the default, so pressing Enter by habit leaves the points as they
    // are.
    box.flags =
        win32::MB_YESNO | win32::MB_ICONQUESTION | win32::MB_DEFBUTTON2 | win32::MB_SYSTEMMODAL;
    box.stringId = questionId;
    return win32::showMessageBox(box);
}

}  // namespace

EditTable::EditTable() = default;

EditTable::EditTable(VMdiAppView* frameView, const VFrame& frame)
    : XqMdiView("UI_TVIEW", frame, frameView, 0, "") {
    setHelpContext(ids::kHelpTableViewer);
    // Disabled until Init has run. Init enables the window on its error paths too, so that a
    // failed start does not leave it dead to input.
    disable();
}

EditTable::~EditTable() {
    // The observer goes first, so that no notice is handled while the panel and the table are
    // being taken down.
    observer.reset();
    delete panel;
    panel = nullptr;
    // The table owns the model.
    delete table;
    table = nullptr;
    model = nullptr;
    NotifyClosed();
}

// Builds the parts in the order they need each other: the panel needs the project's extents, the
// table needs the model, and the layout needs both. Failures handled here end in a message, and
// initialised is set only when everything has succeeded.
void EditTable::Init(SelectionView* view, ChangeAgent* agent, Project* openProject) {
    try {
        VANTREL_ASSERT(openProject != nullptr);
        setTitle(win32::loadString(ids::kTableViewerTitle));
        mainView = view;
        changeAgent = agent;
        project = openProject;
        activeTransform = project->GetActiveTransform();
        units = project->GetUnits();
        panel = new EditTableDlg(this, project->ComputeExtents(activeTransform));
        panel->move(0, 0);
        panel->show();

        const VFont font;
        // At least 1, so that a font reporting no size cannot give columns of no width.
        const int cw = std::max(1, font.averageCharWidth());
        const int ch = std::max(1, font.height());
        model = new EditTableModel(agent, project);
        model->SetDefaultColWidth(10 * cw);
        model->SetDefaultRowHeight(ch + 3);
        for (int col = 0; col < 7; ++col) model->SetColWidth(col, cw * kColumnChars[col]);
        // The 10 by 10 frame is only a start; LayoutChildren gives the table its real place.
        table = new TableView(model, VFrame(0, 0, 10, 10), this, 0, ch + 3);
        table->SetHighlight(1, 1);
        table->SetCellCallbacks(this, &EditTable::CellChanged, &EditTable::MayLeaveCell,
                                &EditTable::CellActivated);
        LayoutChildren();
        // Comes after the model and the table exist, because OnChange drops notices that arrive
        // without them.
        Observe();
        table->SetHeaderCurrentState(0);
        VNotifier::instance()->setFocusTo(table);
        enable();
        invalidate();
        initialised = 1;
    } catch (const CMemoryException&) {
        enable();
        ShowLowMemory();
    } catch (const MathException& e) {
        enable();
        ShowMathError(e.GetKind());
    } catch (const CException&) {
        // The general handler stands last, since the first one that matches runs: placed higher,
        // it would replace the low-memory message by this one.
        enable();
        ShowStringMessage(ids::kCannotCreateTableViewer);
    }
}

// Registered with the table in Init. A cell outside the model gives 0 and leaves the panel alone.
int EditTable::CellChanged(VTableView* /*view*/, int row, int col) {
    if (!model || row < 0 || row >= model->Rows() || col < 0 || col >= model->Cols()) return 0;
    UpdatePanel();
    return 1;
}

// The panel keeps its own size at the top left and the table takes the height that is left: with a
// client area of 700 by 520 and a panel 120 high, the table is 700 by 400 and starts at 120.
void EditTable::LayoutChildren() {
    int w = 0, h = 0;
    getClientSize(w, h);
    int px = 0, py = 0, pw = 0, ph = 0;
    if (panel) {
        panel->move(0, 0);
        panel->getRel(px, py, pw, ph);
    }
    // At least one pixel each way, because a window lower than the panel would give a negative
    // height.
    if (table) table->moveResize(0, ph, std::max(1, w), std::max(1, h - ph));
}

int EditTable::resized(int w, int h) {
    LayoutChildren();
    return XqMdiView::resized(w, h);
}

int EditTable::paint() {
    if (!panel) return 1;
    int px = 0, py = 0, pw = 0, ph = 0, w = 0, h = 0;
    panel->getRel(px, py, pw, ph);
    getClientSize(w, h);
    VPort port(this);
    if (!port.open()) return 1;
    // The panel does not stretch with the window, so the strip to its right, from pw to w, is
    // filled here.
    port.fillRect(VRect(pw, 0, w, ph), VColor::standard(7));
    port.close();
    return 1;
}

// Keys that reach the window itself are passed on, so the table can be worked from the keyboard
// without having the focus.
int EditTable::key(int keyCode, char character) {
    return table ? table->key(keyCode, character) : 0;
}

int EditTable::close() {
    return 0;
}

// Activation also ends a suspension: the queued notices are worked off here, after the activation
// has been passed on.
int EditTable::ChildActivated(XqMdiView* other) {
    const int result = NotifyActivation(other, 0);
    SetUpdatesSuspended(0);
    return result;
}

// Room for the panel and three table rows, measured by the height of row 0.
void EditTable::GetMinimumSize(int& width, int& height) {
    width = height = 0;
    if (!panel) return;
    int x = 0, y = 0;
    panel->getRel(x, y, width, height);
    if (model) height += 3 * model->RowHeight(0);
}

// --- watching the project

void EditTable::Observe() {
    // A new object takes the place of the old one, so a repeated call from SetProject starts with
    // no registrations.
    observer = std::make_unique<RegisteredObject>(&EditTable::OnChange, this);
    observer->AddRegistration(project->GetRegistration());
    for (ChangableCollection* points :
         {project->GetObjectPoints(), project->GetEpipolarPoints(), project->GetSurfacePoints()}) {
        // A collection reports points that come and go, and a point reports its own edits, so both
        // have to be registered.
        observer->AddRegistration(&points->GetRegistration());
        for (int i = 0; i < points->count(); ++i)
            if (auto* point = dynamic_cast<ObjectPoint*>(points->idAt(i)))
                observer->AddRegistration(&point->GetRegistration());
    }
}

// Tells the senders apart by type: a project notice refreshes everything, a collection notice adds
// or removes one row, and a point notice looks at that point's row again. While updates are
// suspended the same cases are queued.
void EditTable::OnChange(VObject* object, RegisteredChange* notice) {
    if (!model || !table) return;
    if (UpdatesSuspended()) {
        pending = 1;
        // A project notice or an overlong queue sets overflow. From then on nothing more is
        // queued, because the rebuild at the end reads the whole project anyway.
        if (overflow || static_cast<int>(noticeQueue.size()) > kMaxQueuedNotices ||
            dynamic_cast<Project*>(object)) {
            overflow = 1;
            return;
        }
        if (dynamic_cast<ChangableCollection*>(object)) {
            auto* change = dynamic_cast<CollectionRegChng*>(notice);
            auto* point = change ? dynamic_cast<ObjectPoint*>(change->GetObject()) : nullptr;
            if (!point) return;
            // Registrations are changed at once even while suspended: edits to an added point must
            // be heard from now on, and a removed point may be freed before the replay.
            if (change->GetKind() == CollectionRegChng::kAdded)
                observer->AddRegistration(&point->GetRegistration());
            else if (observer->IsRegisteredWith(&point->GetRegistration()))
                observer->Unregister(&point->GetRegistration());
            QueuedNotice entry;
            // The notice is copied because the sender's object need not outlive this call. The id
            // is stored too, as the point may be gone when the selection needs it.
            entry.change = std::make_unique<CollectionRegChng>(*change);
            entry.point = point;
            entry.id = point->GetId();
            noticeQueue.push_back(std::move(entry));
        } else if (auto* point = dynamic_cast<ObjectPoint*>(object)) {
            // One entry for each edited point is enough, since the replay looks at its state at
            // that time and not at the single edits. Entries with a change tell of adding or
            // removing and do not count here.
            const bool queued =
                std::any_of(noticeQueue.begin(), noticeQueue.end(),
                            [point](const auto& e) { return !e.change && e.point == point; });
            if (!queued) {
                QueuedNotice entry;
                entry.point = point;
                entry.id = point->GetId();
                noticeQueue.push_back(std::move(entry));
            }
        }
        return;
    }
    // A sort run by a notice may be quit or fail like one run by a click.
    try {
        if (dynamic_cast<Project*>(object)) {
            ProjectChanged();
        } else if (dynamic_cast<ChangableCollection*>(object)) {
            auto* change = dynamic_cast<CollectionRegChng*>(notice);
            auto* point = change ? dynamic_cast<ObjectPoint*>(change->GetObject()) : nullptr;
            if (!point) return;
            if (change->GetKind() == CollectionRegChng::kAdded)
                observer->AddRegistration(&point->GetRegistration());
            else if (observer->IsRegisteredWith(&point->GetRegistration()))
                observer->Unregister(&point->GetRegistration());
            CollectionChanged(change->GetKind(), point, point->GetId());
        } else if (auto* point = dynamic_cast<ObjectPoint*>(object)) {
            // The edit methods redraw the cells they wrote, so notices caused by their own writes
            // are passed over.
            if (!selfEdit) PointChanged(point);
        }
    } catch (const UserTerminatedException&) {
    } catch (const MathException& e) {
        ShowMathError(e.GetKind());
    }
}

void EditTable::TakeTransform() {
    activeTransform = project->GetActiveTransform();
    if (activeTransform) activeTransform->IsValid();
}

void EditTable::Rebuilt() {
    // The number or order of the rows may differ, so the layout is dropped before anything is
    // drawn from it.
    table->ResetLayout();
    table->RedrawAll();
}

// A project notice does not say what changed, so the transform, the units and the rows are all
// taken again.
void EditTable::ProjectChanged() {
    TakeTransform();
    units = project->GetUnits();
    model->Refresh();
    UpdatePanel();
    Rebuilt();
}

// The id is an argument of its own because a removed point may already be freed when its notice is
// replayed: nothing here may read the id through the pointer.
void EditTable::CollectionChanged(int kind, ObjectPoint* point, long id) {
    if (kind == CollectionRegChng::kAdded) {
        if (model->AddPoint(point)) Rebuilt();
    } else if (model->RemoveRow(point)) {
        // The point left the project: its row goes whatever its coordinates.
        Rebuilt();
        table->Deselect(id);
    }
    UpdatePanel();
}

// An edit can change a point's cells, bring its row in or take it out. Classify tells which, and
// only a change in the rows needs a new layout.
void EditTable::PointChanged(ObjectPoint* point) {
    const long id = point->GetId();
    switch (model->Classify(point)) {
        case EditTableModel::kCellsChanged: {
            const int row = model->RowOfPoint(point);
            for (int col = 0; col < model->Cols(); ++col) table->RedrawCell(row, col);
            UpdatePanel();
            break;
        }
        case EditTableModel::kRowAdded:
            Rebuilt();
            UpdatePanel();
            break;
        case EditTableModel::kRowRemoved:
            Rebuilt();
            // Deselected by id, as the row no longer exists; otherwise the panel would go on
            // counting the point.
            table->Deselect(id);
            UpdatePanel();
            break;
        default:
            break;
    }
}

void EditTable::Replay() {
    // The queue is emptied before the walk, so a notice queued during the replay cannot disturb
    // the loop.
    std::vector<QueuedNotice> queue = std::move(noticeQueue);
    noticeQueue.clear();
    // A point may have left the project, and been freed, after its notice
    // was queued: only points still in the project are looked at.
    std::unordered_set<const VObject*> present;
    {
        std::unique_ptr<VOrdCollect> all(project->AllObjectPoints());
        for (int i = 0; all && i < all->count(); ++i) present.insert(all->idAt(i));
    }
    for (QueuedNotice& entry : queue) {
        if (entry.change) {
            const int kind = entry.change->GetKind();
            // Only an added point has to be present still. A removal is carried out for an absent
            // point as well, because its row has to go.
            if (kind == CollectionRegChng::kAdded && !present.count(entry.point)) continue;
            CollectionChanged(kind, entry.point, entry.id);
        } else if (present.count(entry.point)) {
            PointChanged(entry.point);
        }
    }
}

// Suspending only sets the flag in the base class. Resuming does the waiting work, and does
// nothing if no notice came in between.
void EditTable::SetUpdatesSuspended(int flag) {
    XqMdiView::SetUpdatesSuspended(flag);
    if (flag || !pending) return;
    // Copied and cleared before the work starts, so that an exception below does not leave old
    // flags for the next suspension.
    const int rebuild = overflow;
    pending = 0;
    overflow = 0;
    if (!model || !table) {
        noticeQueue.clear();
        return;
    }
    try {
        if (rebuild) {
            // After an overflow the queue is incomplete, so it is thrown away and the same project
            // is set again, which reads everything anew.
            noticeQueue.clear();
            SetProject(project);
        } else {
            Replay();
        }
    } catch (const UserTerminatedException&) {
    } catch (const MathException& e) {
        ShowMathError(e.GetKind());
    }
}

void EditTable::SetProject(Project* newProject) {
    if (!newProject || !model || !table) return;
    project = newProject;
    // Must follow the assignment above, because Observe registers with whatever project is
    // current.
    Observe();
    TakeTransform();
    units = project->GetUnits();
    model->SetProject(project);
    // Ids of points the new project lacks leave the selection.
    for (long id : std::vector<long>(table->GetSelection().begin(), table->GetSelection().end()))
        if (model->RowOf(id) < 0) table->Deselect(id);
    Rebuilt();
    UpdatePanel();
}

// --- the panel's questions and edits

void EditTable::UpdatePanel() {
    if (!panel || !table) return;
    // Ids go to the panel only for exactly two selected points, the pair a distance can be
    // measured between. For other counts it gets -1 twice, and the ids are not even fetched.
    const int n = table->SelectionCount();
    std::vector<long> ids;
    if (n == 2) ids = table->SelectedIds();
    if (ids.size() == 2)
        panel->SetSelection(2, ids[0], ids[1]);
    else
        panel->SetSelection(n, -1, -1);
}

long EditTable::IdAt(int row) const {
    return model ? model->IdAt(row) : -1;
}

int EditTable::RowOf(long id) const {
    return model ? model->RowOf(id) : -1;
}

double EditTable::Distance(long idA, long idB) const {
    return model ? model->Distance(idA, idB) : 0.0;
}

// Leaves x, y and z as the caller set them if the current row has no coordinates; the result is 1
// in that case too.
int EditTable::GetSelectedCoordinates(double& x, double& y, double& z) {
    if (!model || !table) return 1;
    Point3DRandom at;
    if (model->GetCoordinates(model->IdAt(table->GetCurrentRow()), at, true)) {
        x = at.x().Value();
        y = at.y().Value();
        z = at.z().Value();
    }
    return 1;
}

// Writes to the current row. While inGesture is set the edits stay uncommitted together: after
// calls with 1, 1 and 0, the next edit first commits those three as one step.
int EditTable::SetSelectedCoordinates(double x, double y, double z, int inGesture) {
    // Has to be 0 again on each return, or later changes made elsewhere to a point would not be
    // shown.
    selfEdit = 1;
    CommitOnce();
    if (!model || !table || !panel) {
        selfEdit = 0;
        return 0;
    }
    const int row = table->GetCurrentRow();
    const long id = model->IdAt(row);
    if (id == -1) {
        selfEdit = 0;
        return 0;
    }
    model->SetCoordinates(
        id, Point3DRandom(RandomVariable(x), RandomVariable(y), RandomVariable(z)), true);
    // The notice for this write is passed over because of selfEdit, so the three coordinate cells
    // are redrawn here.
    for (int col = 1; col <= 3; ++col) table->RedrawCell(row, col);
    selfEdit = 0;
    if (!inGesture) commitBeforeEdit = 1;
    return 1;
}

void EditTable::SetDistance(double distance, long idFixed, long idMoved, int inGesture) {
    if (!model || !table) return;
    selfEdit = 1;
    CommitOnce();
    model->SetDistance(distance, idFixed, idMoved);
    const int rowA = model->RowOf(idFixed), rowB = model->RowOf(idMoved);
    // A point without a row gives -1, and then there is nothing to redraw.
    if (rowA >= 0 && rowB >= 0) {
        for (int col = 1; col <= 3; ++col) {
            table->RedrawCell(rowA, col);
            table->RedrawCell(rowB, col);
        }
    }
    selfEdit = 0;
    if (!inGesture && rowA >= 0 && rowB >= 0) commitBeforeEdit = 1;
}

void EditTable::CommitPending() {
    if (changeAgent) changeAgent->Commit();
}

// Commits the previous edit only when a new one begins, so that until then UndoPending can still
// take it back. CommitPending does not wait for the flag.
void EditTable::CommitOnce() {
    if (!commitBeforeEdit) return;
    if (changeAgent) changeAgent->Commit();
    commitBeforeEdit = 0;
}

void EditTable::UndoPending() {
    if (changeAgent) changeAgent->Undo();
}

// --- the fits

void EditTable::FitToLine(int mode) {
    Fit(kLineFit, mode, 0.0);
}

void EditTable::FitToPlane(int mode) {
    Fit(kPlaneFit, mode, 0.0);
}

void EditTable::FitToGrid(double gridSize) {
    Fit(kGridFit, 0, gridSize);
}

// Works on copies of the selected points. The fitter moves the copies, the user is asked about the
// residual, and only then does ApplyFitted write to the model, so a failed or refused fit leaves
// the project as it was.
void EditTable::Fit(int kind, int mode, double gridSize) {
    if (!model || !table) return;
    const int failure = kind == kLineFit    ? ids::kLineFitFailed
                        : kind == kPlaneFit ? ids::kPlaneFitFailed
                                            : ids::kGridFitFailed;
    // Earlier edits are committed first, because ApplyFitted undoes on failure and that must take
    // back the fit alone.
    CommitPending();
    // A grid of no size cannot be snapped to.
    if (kind == kGridFit && !(gridSize > 0.0)) {
        // The condition is written as "not greater than zero" so that a size that is not a number
        // is refused too.
        ShowStringMessage(failure);
        return;
    }
    std::optional<std::vector<Point3DDouble>> selected =
        model->SelectedPoints(table->GetSelection(), true);
    if (!selected) {
        ShowStringMessage(failure);
        return;
    }
    BusyScope busy;
    try {
        // The fits replace the points of the collection by their projections.
        OwningOrdCollect points(static_cast<int>(selected->size()) + 1);
        // The collection owns these copies and frees them however the function is left.
        for (const Point3DDouble& p : *selected) points.add(new Point3DDouble(p));
        int ok = 0;
        double rms = 0.0;
        if (kind == kLineFit) {
            Colinear fit(&points, mode);
            ok = fit.Run();
            rms = fit.RmsResidual();
        } else if (kind == kPlaneFit) {
            // Mode 1 is passed as 1 and other modes as 0, while the line fit gets its mode
            // unchanged.
            Coplanar fit(&points, mode == 1 ? 1 : 0);
            ok = fit.Run();
            rms = fit.RmsResidual();
        } else {
            // The size is given in the display unit and the fit works in metres: 50 under
            // millimetres becomes 0.05.
            SnapToGrid fit(&points, units.ToMetres(gridSize));
            ok = fit.Run();
        }
        if (!ok) {
            ShowStringMessage(failure);
            return;
        }
        // Snapping to a grid gives no residual to judge, so it is applied without a question.
        if (kind != kGridFit) {
            const int caption = kind == kLineFit ? ids::kLineFitCaption : ids::kPlaneFitCaption;
            const int question = kind == kLineFit ? ids::kLineFitQuestion : ids::kPlaneFitQuestion;
            if (AskFitResult(caption, question, units.FromMetres(rms),
                             TableFileWriter::UnitsText(units)) != win32::IDYES)
                return;
        }
        // Keeps the order of SelectedPoints, because ApplyPoints is given the same selection to
        // match the points with.
        std::vector<Point3DDouble> fitted;
        fitted.reserve(static_cast<std::size_t>(points.count()));
        for (int i = 0; i < points.count(); ++i)
            fitted.push_back(*static_cast<Point3DDouble*>(points.idAt(i)));
        if (!ApplyFitted(fitted)) ShowStringMessage(failure);
    } catch (const UserTerminatedException&) {
        // The user stopped the fit: nothing of it stays, and nothing is said.
    } catch (const MathException& e) {
        ShowMathError(e.GetKind());
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

int EditTable::ApplyFitted(const std::vector<Point3DDouble>& points) {
    // The suspension covers the writes and a possible undo, so that the rows are brought up to
    // date once, from the final coordinates.
    RequestSuspendUpdates();
    int ok = 0;
    try {
        ok = model->ApplyPoints(table->GetSelection(), points, true);
    } catch (...) {
        // Half written: every point goes back, then the caller reports.
        UndoPending();
        RequestResumeUpdates();
        throw;
    }
    // A refusal without an exception is undone in the same way, before updates resume.
    if (!ok) UndoPending();
    RequestResumeUpdates();
    return ok;
}

// --- selection

void EditTable::SelectAll() {
    if (!table || !model) return;
    table->ClearSelection();
    const int rows = model->Rows();
    // Adds the ids to the selection directly and leaves the drawing to one RedrawAll at the end.
    for (int row = 0; row < rows; ++row) table->AddToSelection(model->IdAt(row));
    // An empty table has no first cell to make current.
    if (rows > 0) {
        table->SetCurrentRow(0);
        table->SetCurrentCol(0);
    }
    table->RedrawAll();
    UpdatePanel();
}

void EditTable::PhotoToSelection() {
    if (!table || !model || !mainView) return;
    const std::vector<long> ids = mainView->GetFlaggedPointIds(1);
    // No flagged points means an empty selection here too, not an unchanged one.
    if (ids.empty()) {
        table->ClearSelection();
        UpdatePanel();
        return;
    }
    bool first = true;
    for (long id : ids) {
        const int row = model->RowOf(id);
        // A flagged point without a row is skipped and first stays true, so the next point found
        // still starts the new selection. If none has a row, the old selection remains.
        if (row < 0) continue;
        table->SelectRow(row, first ? 0 : 1);
        first = false;
    }
}

void EditTable::SelectionToPhoto() {
    if (!table || !mainView) return;
    // Ids are passed rather than rows, since row numbers mean something only in this table.
    mainView->SelectPointsById(table->SelectedIds());
}

// --- the report

std::string EditTable::ScaleStateText() const {
    return project ? TableFileWriter::ScaleStateText(*project) : std::string();
}

void EditTable::SaveReport() {
    if (!model) return;
    VString chosen(win32::loadString(ids::kReportFilter).c_str());
    // Linux names are case-sensitive: the extension added is the filter's.
    std::string extension = win32::loadString(ids::kReportExtension);
    // The cast to unsigned char is needed because tolower is undefined for the negative values a
    // plain char can hold.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!chooseFileName(1, chosen, win32::loadString(ids::kReportTitle).c_str(), this,
                        extension.c_str(), win32::loadString(kAppTitle).c_str(), ""))
        return;
    const std::string path = chosen.c_str();
    std::error_code ignored;
    try {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        // A missing folder is created. An error is ignored at this point, because writing into a
        // folder that does not exist fails in its turn.
        if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
        TableFileWriter writer(model, path, TableFileWriter::UnitsText(units), ScaleStateText());
        if (!writer.Write()) {
            ShowStringMessage(ids::kCannotExportTable);
            return;
        }
        // An empty file is taken as a full disk and removed. If the size cannot be read, file_size
        // returns the largest value and not 0, so the file is kept.
        if (std::filesystem::file_size(path, ignored) == 0) {
            std::filesystem::remove(path, ignored);
            ShowStringMessage(ids::kNoSpace);
        }
    } catch (const CFileException&) {
        // The writer replaces its target only once complete: an old file of
        // that name is still there.
        ShowStringMessage(ids::kNoSpace);
    } catch (const UserTerminatedException&) {
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const CException&) {
        ShowStringMessage(kCannotWriteFile, path.c_str());
    }
}

void EditTable::ResetColumnWidths() {
    if (!model || !table) return;
    model->ResetColWidths();
    // The widths live in the model, so the table must work out its layout again before it draws,
    // or it would use the old column positions.
    table->ResetLayout();
    table->RedrawAll();
}

void EditTable::ResetRowHeights() {
    if (!model || !table) return;
    model->ResetRowHeights();
    // As for the columns, the new heights count only once the layout has been reset.
    table->ResetLayout();
    table->RedrawAll();
}
