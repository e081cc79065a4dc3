#pragma once

// The table viewer window: the project's object points with coordinates in
// a table, the panel above it, the selection carried to and from the
// photograph windows, the fits and the panel's edits on the selected points
// (each undoable as one action) and the point table report. It watches the
// project and its points; while the main view suspends redrawing it queues
// what it is told and catches up when resumed.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "services/units.h"
#include "windows/xq_mdi_view.h"

class BasicAffine;
class ChangeAgent;
class CollectionRegChng;
class EditTableDlg;
class EditTableModel;
class ObjectPoint;
class Point3DDouble;
class Project;
class RegisteredChange;
class RegisteredObject;
class SelectionView;
class TableView;
class VMdiAppView;
class VTableView;

class EditTable : public XqMdiView {
    VANTREL_CLASS(EditTable)
  public:
    // Notices queued while suspended beyond this rebuild the table instead.
    static constexpr int kMaxQueuedNotices = 10;

    EditTable();
    // The window part, disabled until Init has run.
    EditTable(VMdiAppView* frameView, const VFrame& frame);
    ~EditTable() override;

    // Sets the window up; failures are reported (716, 528) and leave it
    // uninitialised.
    void Init(SelectionView* mainView, ChangeAgent* agent, Project* project);
    int IsInitialised() const { return initialised; }

    void SetProject(Project* project);
    void SetUnits(const Units& u) { units = u; }
    const Units& GetUnits() const { return units; }
    void UpdatePanel();
    long IdAt(int row) const;
    int RowOf(long id) const;
    double Distance(long idA, long idB) const;
    int GetSelectedCoordinates(double& x, double& y, double& z);
    int SetSelectedCoordinates(double x, double y, double z, int inGesture);
    void SetDistance(double distance, long idFixed, long idMoved, int inGesture);
    void FitToLine(int mode);
    void FitToPlane(int mode);
    void FitToGrid(double gridSize);
    void PhotoToSelection();
    void SelectionToPhoto();
    void SaveReport();
    std::string ScaleStateText() const;
    void CommitPending();
    void CommitOnce();
    void UndoPending();
    void ResetColumnWidths();
    void ResetRowHeights();

    EditTableDlg* GetPanel() const { return panel; }
    TableView* GetTable() const { return table; }
    EditTableModel* GetModel() const { return model; }
    Project* GetProject() const { return project; }
    // How many notices wait for the resume, and whether they overflowed.
    int QueuedNotices() const { return static_cast<int>(noticeQueue.size()); }
    int Overflowed() const { return overflow; }

    // --- XqMdiView
    int ChildActivated(XqMdiView* other) override;
    void RefreshUI() override {}
    int HasContent() override { return initialised; }
    void GetMinimumSize(int& width, int& height) override;
    void SetUpdatesSuspended(int flag) override;
    void SelectAll() override;
    int key(int keyCode, char character) override;
    int paint() override;
    int resized(int w, int h) override;
    int close() override;

  private:
    struct QueuedNotice {
        std::unique_ptr<CollectionRegChng> change;
        ObjectPoint* point = nullptr;
        long id = -1;
    };
    void Observe();
    void OnChange(VObject* object, RegisteredChange* notice);
    void CollectionChanged(int kind, ObjectPoint* point, long id);
    void PointChanged(ObjectPoint* point);
    void ProjectChanged();
    void Replay();
    void Rebuilt();
    void TakeTransform();
    // Line 0, plane 1, grid 2.
    void Fit(int kind, int mode, double gridSize);
    // The fitted points written back under suspended redrawing; 0 when the
    // write failed or was stopped (its records undone).
    int ApplyFitted(const std::vector<Point3DDouble>& points);
    void LayoutChildren();
    // The table's cell callbacks.
    int CellChanged(VTableView* view, int row, int col);
    int MayLeaveCell(VTableView*, int, int) { return 1; }
    int CellActivated(VTableView*, int, int) { return 1; }

    int commitBeforeEdit = 1;
    ChangeAgent* changeAgent = nullptr;
    int selfEdit = 0;
    Units units;
    int overflow = 0;
    std::vector<QueuedNotice> noticeQueue;
    int pending = 0;
    std::unique_ptr<RegisteredObject> observer;
    Project* project = nullptr;
    BasicAffine* activeTransform = nullptr;
    SelectionView* mainView = nullptr;
    int initialised = 0;
    EditTableDlg* panel = nullptr;
    TableView* table = nullptr;
    EditTableModel* model = nullptr;
};

VANTREL_CLASS_RECORD(EditTable);
