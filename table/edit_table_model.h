#pragma once

// The model of the point table: one row per object point of the project
// that has coordinates, seven fixed columns (id, x, y, z, photographs,
// tightness, angle), cells in the project's unit and the user frame, and
// the writing of new coordinates back into the points with undo.

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/views/gui/v_font.h"
#include "services/units.h"
#include "table/v_table_model.h"

class BasicAffine;
class ChangeAgent;
class ObjectPoint;
class Project;

class EditTableModel : public VTableModel {
    VANTREL_CLASS(EditTableModel)
  public:
    enum Column {
        kIdColumn = 0,
        kXColumn = 1,
        kYColumn = 2,
        kZColumn = 3,
        kPhotosColumn = 4,
        kTightnessColumn = 5,
        kAngleColumn = 6,
        kColumnCount = 7
    };
    enum CellKind { kTextCell = 0, kIntegerCell = 1, kRealCell = 2, kNoCell = 3 };
    // What a change of a point means for the table.
    enum Change { kNoChange = 0, kRowAdded = 1, kRowRemoved = 2, kCellsChanged = 3 };

    // The width of a text in the font the cells are drawn with.
    class TextMeasure {
      public:
        virtual ~TextMeasure() = default;
        virtual int Width(const std::string& text) const = 0;
    };

    // Photographs without a usable camera are put out of use first; the
    // rows are sorted by id.
    EditTableModel(ChangeAgent* agent, Project* project);
    EditTableModel(const EditTableModel&) = delete;
    EditTableModel& operator=(const EditTableModel&) = delete;

    int RowHeight(int row) override;
    int ColWidth(int col) override;
    int SetRowHeight(int row, int height) override;
    int SetColWidth(int col, int width) override;
    int Rows() override { return static_cast<int>(rows.size()); }
    int Cols() override { return kColumnCount; }
    // Right-aligned in the cell less 2 pixels a side, fitted to its width.
    void DrawCell(VTableView& view, int row, int col) override;
    // The title centred on one line.
    void DrawColHeader(VTableView& view, int col) override;

    const std::string& Title(int col) const;
    // The cell's kind; kNoCell with text untouched outside the table.
    int CellText(int row, int col, std::string& text);
    // The text a cell avail pixels wide shows: the whole text when it fits,
    // a real with as many decimals as fit, else hash marks. Empty for no cell.
    std::string FittedCellText(int row, int col, int avail, const TextMeasure& measure);
    static std::string FitText(int kind, const std::string& text, int avail,
                               const TextMeasure& measure);

    long IdAt(int row) const;
    int RowOf(long id) const;
    // The point's row, -1 when it has none; at once, however many rows.
    int RowOfPoint(const ObjectPoint* point) const;
    ObjectPoint* PointAt(int row) const;

    // The same column again reverses the order, another starts ascending.
    // Equal keys keep the project's order. A quit during the sort's
    // progress passes out with the rows as they were.
    void SortByColumn(int col);
    int GetSortColumn() const { return sortColumn; }
    bool IsAscending() const { return ascending != 0; }
    // Units and transform taken again, rows rebuilt in the present order.
    void Refresh();
    void SetProject(Project* newProject);
    Project* GetProject() const { return project; }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }
    void SetUnits(const Units& newUnits) { units = newUnits; }
    Units GetUnits() const { return units; }

    int Classify(ObjectPoint* point);
    int AddPoint(ObjectPoint* point);
    int RemovePoint(ObjectPoint* point);
    // The point's row goes whatever its coordinates (the point has left the
    // project and may be freed: it is compared, never read). 1 when it was
    // a row.
    int RemoveRow(const ObjectPoint* point);

    // The coordinates (metres) of the rows whose ids are given, in row
    // order; none as soon as one has no coordinates or cannot be converted.
    std::optional<std::vector<Point3DDouble>> SelectedPoints(const std::set<long>& ids,
                                                             bool toUserFrame);
    int GetCoordinates(long id, Point3DRandom& coords, bool toUserFrame);
    // Keeps the point's variances; the change is recorded for undo.
    int SetCoordinates(long id, Point3DRandom coords, bool fromUserFrame);
    // Writes points[k] to the k-th row (in row order) whose id is given; 0 at
    // the first failure, the points written so far left changed.
    int ApplyPoints(const std::set<long>& ids, const std::vector<Point3DDouble>& points,
                    bool fromUserFrame);
    // In the project's unit and the user frame; 0 when either lacks
    // coordinates.
    double Distance(long idA, long idB);
    // Moves the second point along the line from the first to the given
    // distance (project unit).
    void SetDistance(double distance, long idFixed, long idMoved);

    void ResetRowHeights();
    void ResetColWidths();

  private:
    // Model frame to user frame (or back); false when the transform fails.
    bool ToUserFrame(Point3DDouble& p);
    bool FromUserFrame(Point3DDouble& p);
    std::string RealText(const ObjectPoint* point, int axis);
    std::vector<ObjectPoint*> PointsWithCoordinates() const;
    void ResortInPlace();
    // The rows changed order or count: the index follows.
    void IndexRows(std::size_t from);
    void EraseRow(std::size_t row);

    ChangeAgent* changeAgent;
    Project* project;
    BasicAffine* activeTransform = nullptr;
    Units units;
    std::vector<ObjectPoint*> rows;
    // Each row's place: a notice names a point, and a large change (a
    // photograph removed with its marks) sends one per point.
    std::unordered_map<const ObjectPoint*, std::size_t> rowIndex;
    int ascending = 1;
    int sortColumn = -1;
    std::vector<std::string> titles;
    std::vector<int> colWidths;
    std::vector<int> rowHeights;
    VFont font;
};

VANTREL_CLASS_RECORD(EditTableModel);
