/*
 * Supplies the point table with its rows, cell texts and drawing, and writes edited coordinates
 * back to the project's points. The rows are the object points that have coordinates, ordered by
 * one column; SortByColumn rebuilds them from the project, and rowIndex must be brought up to date
 * whenever they change. A coordinate on its way to a cell passes through the active transform and
 * then from metres to the project's unit, and an edit takes the reverse path. The transform and
 * units are cached, so Refresh has to run after either changes in the project.
 */
#include "table/edit_table_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "features/object_point.h"
#include "fitting/basic_affine.h"
#include "model/project.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "platform/win32/resources.h"
#include "services/progress.h"
#include "services/text_file_writer.h"
#include "table/v_table_view.h"

VANTREL_DEFINE_ABSTRACT_CLASS(EditTableModel, VTableModel)

namespace {

// One string id per column, in column order, because Title looks titles up by column number.
constexpr int kTitleIds[EditTableModel::kColumnCount] = {348, 334, 335, 336, 882, 22, 883};
constexpr int kNotAvailable = 439;
constexpr int kSortingPoints = 552;
constexpr int kSettingCoordinates = 921;
constexpr const char* kHashMarks = "###############";

// An axis other than 0 or 1 gives z.
double Axis(const Point3DDouble& p, int axis) {
    return axis == 0 ? p.x() : axis == 1 ? p.y() : p.z();
}

// The collection is owned and freed here. The same argument 4 is passed to NumPhotographs when
// this column is sorted.
std::string PhotosText(const ObjectPoint* point) {
    std::unique_ptr<VOrdCollect> photos(point->GetPhotographs(4));
    VString text;
    ObjectPoint::PhotoNumbersText(text, photos.get());
    return text.c_str();
}

// One key per point, compared as the column orders them.
struct SortKey {
    // Every column is reduced to a double, so one comparison serves them all.
    double value = 0;
    ObjectPoint* point = nullptr;
};

}  // namespace

// The project must not be null. A width of -1 stands for the default.
EditTableModel::EditTableModel(ChangeAgent* agent, Project* openProject)
    : changeAgent(agent), project(openProject), colWidths(kColumnCount, -1) {
    VANTREL_ASSERT(project != nullptr);
    units = project->GetUnits();
    activeTransform = project->GetActiveTransform();
    if (activeTransform) activeTransform->IsValid();
    project->MarkUnusablePhotos();
    for (int id : kTitleIds) titles.push_back(win32::loadString(id));
    // Also fills the rows for the first time, so the project and transform have to be set before
    // it.
    SortByColumn(kIdColumn);
}

// A stored height below zero, or a row out of range, gives the default height.
int EditTableModel::RowHeight(int row) {
    if (row >= 0 && row < Rows() && rowHeights[static_cast<std::size_t>(row)] >= 0)
        return rowHeights[static_cast<std::size_t>(row)];
    return GetDefaultRowHeight();
}

int EditTableModel::ColWidth(int col) {
    if (col >= 0 && col < kColumnCount && colWidths[static_cast<std::size_t>(col)] >= 0)
        return colWidths[static_cast<std::size_t>(col)];
    return GetDefaultColWidth();
}

// Returns 0 for a row that does not exist. The height lasts until the rows are next sorted, added
// to or removed from, when all of them go back to default.
int EditTableModel::SetRowHeight(int row, int height) {
    if (row < 0 || row >= Rows()) return 0;
    rowHeights[static_cast<std::size_t>(row)] = height;
    return 1;
}

int EditTableModel::SetColWidth(int col, int width) {
    if (col < 0 || col >= kColumnCount) return 0;
    colWidths[static_cast<std::size_t>(col)] = width;
    return 1;
}

const std::string& EditTableModel::Title(int col) const {
    // Static, so the reference returned for a bad column stays valid.
    static const std::string kNone;
    return col >= 0 && col < kColumnCount ? titles[static_cast<std::size_t>(col)] : kNone;
}

// Converts in place, in metres. Without a transform the point is left alone and counts as
// converted; false means the result must not be used.
bool EditTableModel::ToUserFrame(Point3DDouble& p) {
    if (!activeTransform) return true;
    activeTransform->SetInverse(0);
    return activeTransform->ConvertPoint(p) != 0;
}

bool EditTableModel::FromUserFrame(Point3DDouble& p) {
    if (!activeTransform) return true;
    activeTransform->SetInverse(1);
    const int converted = activeTransform->ConvertPoint(p);
    // The transform comes from the project and is not a private copy, so its direction is put back
    // even when the conversion failed.
    activeTransform->SetInverse(0);
    return converted != 0;
}

// All three coordinates go through the transform before one is picked, because a rotation mixes
// the axes. The unit conversion comes last.
std::string EditTableModel::RealText(const ObjectPoint* point, int axis) {
    Point3DRandom position;
    if (!const_cast<ObjectPoint*>(point)->GetApproximation(position))
        return win32::loadString(kNotAvailable);
    Point3DDouble p = Values(position);
    if (!ToUserFrame(p)) return win32::loadString(kNotAvailable);
    return TextFileWriter::Format("%f", units.FromMetres(Axis(p, axis)));
}

// Fills in the text and returns its kind, which FitText needs to decide how it may be shortened.
int EditTableModel::CellText(int row, int col, std::string& text) {
    ObjectPoint* point = PointAt(row);
    if (!point || col < 0 || col >= kColumnCount) return kNoCell;
    const std::string notAvailable = win32::loadString(kNotAvailable);
    switch (col) {
        case kIdColumn:
            text = TextFileWriter::Format("%ld", point->GetId());
            return kIntegerCell;
        case kXColumn:
        case kYColumn:
        case kZColumn:
            text = RealText(point, col - kXColumn);
            // RealText returns only a string, so comparing it with the placeholder is how a
            // missing coordinate is told from a number.
            return text == notAvailable ? kTextCell : kRealCell;
        case kPhotosColumn:
            text = PhotosText(point);
            return kTextCell;
        case kTightnessColumn: {
            const double size = project->GetApproximateSize();
            // A point that is not referenced gets -1, which leads to the placeholder below.
            const double miss = point->IsReferenced() ? point->GetMaxMissDistance() : -1.0;
            // A project without a size has no scale to measure tightness by.
            if (miss < 0 || !(size > 0)) {
                text = notAvailable;
                return kTextCell;
            }
            // The miss distance as a percentage of the project size: 0.02 in a project of size 10
            // gives 0.2.
            text = TextFileWriter::Format("%lf", miss / size * 100.0);
            return kRealCell;
        }
        // The range check above leaves only the ray angle column for this case.
        default: {
            const int angle = point->IsReferenced() ? point->GetMaxRayAngle() : -1;
            if (angle < 0) {
                text = notAvailable;
                return kTextCell;
            }
            text = TextFileWriter::Format("%d", angle);
            return kIntegerCell;
        }
    }
}

std::string EditTableModel::FittedCellText(int row, int col, int avail,
                                           const TextMeasure& measure) {
    std::string text;
    const int kind = CellText(row, col, text);
    if (kind == kNoCell) return std::string();
    return FitText(kind, text, avail, measure);
}

// Shortens a real number by dropping decimals. With characters one unit wide and 6 units
// available, 123.456789 has a whole part 3 wide; less the point and a sign that leaves room for
// one decimal, so 123.5 is shown.
std::string EditTableModel::FitText(int kind, const std::string& text, int avail,
                                    const TextMeasure& measure) {
    if (kind == kNoCell) return std::string();
    if (avail > measure.Width(text)) return text;
    // Cutting an integer or a text would show a different value, such as id 12345 reading as 123,
    // so hash marks replace it.
    if (kind != kRealCell) return kHashMarks;
    const double value = std::strtod(text.c_str(), nullptr);
    const std::string whole = TextFileWriter::Format("%ld", static_cast<long>(std::trunc(value)));
    const int wholeWidth = measure.Width(whole);
    if (wholeWidth > avail) return kHashMarks;
    const int zero = measure.Width("0");
    // The sign is set aside separately because the whole part of -0.4 prints as 0, without its
    // minus.
    const int room = avail - wholeWidth - measure.Width(".") - measure.Width("-");
    // No room for a point and a sign: the value rounded to a whole number,
    // when that still fits.
    const int decimals = zero > 0 && room > 0 ? room / zero : 0;
    const std::string fitted = TextFileWriter::Format("%.*f", decimals, value);
    // Rounding can add a digit: 99.7 has a whole part of two digits but rounds to 100, which may
    // no longer fit.
    if (decimals == 0 && measure.Width(fitted) > avail) return kHashMarks;
    return fitted;
}

namespace {

class PortMeasure : public EditTableModel::TextMeasure {
  public:
    // Keeps a reference, so the port must outlive the measure; DrawCell uses it only as a
    // temporary.
    explicit PortMeasure(const VPort& port) : port_(port) {}
    int Width(const std::string& text) const override {
        int w = 0, h = 0;
        port_.textExtent(text, w, h);
        return w;
    }

  private:
    const VPort& port_;
};

}  // namespace

void EditTableModel::DrawCell(VTableView& view, int row, int col) {
    VPort* port = view.GetPort();
    if (!port) return;
    const VRect& cell = view.GetCellRect();
    // A margin of 2 on each side: a cell 80 wide leaves 76 for the text.
    const VRect area(cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2);
    if (area.isEmpty()) return;
    // The font is set before the text is measured, so that the widths are those of the font drawn
    // with.
    port->setFont(font);
    const std::string text = FittedCellText(row, col, area.width(), PortMeasure(*port));
    if (!text.empty()) port->textInRect(area, text, VPort::right | VPort::vcenter);
}

void EditTableModel::DrawColHeader(VTableView& view, int col) {
    VPort* port = view.GetPort();
    if (!port || col < 0 || col >= kColumnCount) return;
    port->setFont(font);
    port->textInRect(view.GetCellRect(), Title(col), VPort::center | VPort::vcenter);
}

// Null for a row out of range. Callers rely on this to pass on the -1 of a failed RowOf unchecked.
ObjectPoint* EditTableModel::PointAt(int row) const {
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)]
                                                           : nullptr;
}

long EditTableModel::IdAt(int row) const {
    const ObjectPoint* point = PointAt(row);
    return point ? point->GetId() : -1;
}

// Looks the pointer up without reading the point itself.
int EditTableModel::RowOfPoint(const ObjectPoint* point) const {
    auto at = rowIndex.find(point);
    return at == rowIndex.end() ? -1 : static_cast<int>(at->second);
}

// Renumbers the rows from the given one on. Only a start at 0 drops old entries, so a caller
// starting later must erase the removed point's entry itself.
void EditTableModel::IndexRows(std::size_t from) {
    if (from == 0) rowIndex.clear();
    for (std::size_t row = from; row < rows.size(); ++row) rowIndex[rows[row]] = row;
}

void EditTableModel::EraseRow(std::size_t row) {
    // The entry goes first, while rows[row] still names the point. Removing row 2 of five then
    // renumbers only rows 2 and 3.
    rowIndex.erase(rows[row]);
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(row));
    rowHeights.assign(rows.size(), -1);
    IndexRows(row);
}

// A linear scan, as the index is keyed by pointer and not by id; -1 when no row has the id.
int EditTableModel::RowOf(long id) const {
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (rows[row]->GetId() == id) return static_cast<int>(row);
    return -1;
}

// Frees the collection but not the points, which the rows go on pointing to. Members of another
// class are skipped before the cast.
std::vector<ObjectPoint*> EditTableModel::PointsWithCoordinates() const {
    std::unique_ptr<VOrdCollect> all(project->AllObjectPoints());
    std::vector<ObjectPoint*> points;
    const int count = all ? all->count() : 0;
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        VObject* member = all->idAt(i);
        if (!member || !member->isA(ObjectPointCls)) continue;
        auto* point = static_cast<ObjectPoint*>(member);
        if (point->HasApproximation(0)) points.push_back(point);
    }
    return points;
}

// Choosing the current column again reverses the order; another column starts ascending. The rows
// are read anew from the project each time, so this is also how the table is reloaded.
void EditTableModel::SortByColumn(int col) {
    if (col < 0 || col >= kColumnCount) return;
    int nextAscending = 1;
    if (col == sortColumn) nextAscending = ascending ? 0 : 1;

    std::vector<ObjectPoint*> points = PointsWithCoordinates();
    std::vector<SortKey> keys(points.size());
    {
        Progress progress(kSortingPoints, 1, static_cast<int>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            ObjectPoint* point = points[i];
            SortKey& key = keys[i];
            key.point = point;
            switch (col) {
                case kIdColumn:
                    key.value = static_cast<double>(point->GetId());
                    break;
                case kXColumn:
                case kYColumn:
                case kZColumn: {
                    Point3DRandom position;
                    point->GetPosition(position);
                    Point3DDouble p = Values(position);
                    // Sorted in the user's frame, since the transform may turn the axes and the
                    // order has to match the values shown.
                    if (activeTransform) ToUserFrame(p);
                    key.value = Axis(p, col - kXColumn);
                    break;
                }
                case kPhotosColumn:
                    key.value = point->NumPhotographs(4);
                    break;
                case kTightnessColumn:
                    // The cell divides this by the project size, the same for every row, so the
                    // plain distance gives the same order.
                    key.value = point->GetMaxMissDistance();
                    break;
                default:
                    key.value = point->GetMaxRayAngle();
                    break;
            }
            progress.Step(static_cast<int>(i) + 1);
        }
    }
    // Stable: equal keys (and unordered ones) keep the project's order in
    // either direction.
    if (nextAscending)
        std::stable_sort(keys.begin(), keys.end(),
                         [](const SortKey& a, const SortKey& b) { return a.value < b.value; });
    else
        std::stable_sort(keys.begin(), keys.end(),
                         [](const SortKey& a, const SortKey& b) { return a.value > b.value; });

    // The sort moved only the keys, so the points are put back in key order before they become the
    // rows.
    for (std::size_t i = 0; i < keys.size(); ++i) points[i] = keys[i].point;
    rows = std::move(points);
    rowHeights.assign(rows.size(), -1);
    IndexRows(0);
    sortColumn = col;
    ascending = nextAscending;
}

// Flips the direction first because SortByColumn flips it again for the same column: ascending 1
// becomes 0 here and 1 again there.
void EditTableModel::ResortInPlace() {
    if (sortColumn < 0) return;
    ascending = ascending ? 0 : 1;
    SortByColumn(sortColumn);
}

// The transform is fetched before the sort, which converts coordinates with it.
void EditTableModel::Refresh() {
    units = project->GetUnits();
    activeTransform = project->GetActiveTransform();
    if (activeTransform) activeTransform->IsValid();
    ResortInPlace();
}

void EditTableModel::SetProject(Project* newProject) {
    VANTREL_ASSERT(newProject != nullptr);
    project = newProject;
    Refresh();
}

// Does more than classify: it also adds or removes the row, and the result tells what happened. A
// point that stays a row keeps its place even if its sort value changed.
int EditTableModel::Classify(ObjectPoint* point) {
    const bool isRow = RowOfPoint(point) >= 0;
    const bool hasCoordinates = point->HasApproximation(0);
    if (isRow && hasCoordinates) return kCellsChanged;
    if (isRow) {
        RemovePoint(point);
        return kRowRemoved;
    }
    if (!hasCoordinates) return kNoChange;
    AddPoint(point);
    return kRowAdded;
}

// Returns 0 for null, for a point without coordinates and for one already in the table.
int EditTableModel::AddPoint(ObjectPoint* point) {
    if (!point || !point->HasApproximation(0)) return 0;
    if (RowOfPoint(point) >= 0) return 0;
    rows.push_back(point);
    rowHeights.assign(rows.size(), -1);
    IndexRows(rows.size() - 1);
    // The sort takes the rows from the project again, so the added point stays only if the project
    // lists it.
    ResortInPlace();
    return 1;
}

// Removes the point only if it has lost its coordinates; RemoveRow does so whatever its state.
int EditTableModel::RemovePoint(ObjectPoint* point) {
    if (!point || point->HasApproximation(0)) return 0;
    const int row = RowOfPoint(point);
    if (row < 0) return 0;
    EraseRow(static_cast<std::size_t>(row));
    return 1;
}

// Works by pointer alone and does not read the point.
int EditTableModel::RemoveRow(const ObjectPoint* point) {
    const int row = RowOfPoint(point);
    if (!point || row < 0) return 0;
    EraseRow(static_cast<std::size_t>(row));
    return 1;
}

// The points come in row order, not id order, and ApplyPoints expects them back in that order. One
// failure gives nullopt instead of a shorter list, which would shift later points onto the wrong
// rows. An empty selection gives an empty list.
std::optional<std::vector<Point3DDouble>> EditTableModel::SelectedPoints(const std::set<long>& ids,
                                                                         bool toUserFrame) {
    std::vector<Point3DDouble> points;
    for (ObjectPoint* point : rows) {
        if (!ids.count(point->GetId())) continue;
        Point3DRandom position;
        if (!point->GetApproximation(position)) return std::nullopt;
        Point3DDouble p = Values(position);
        if (toUserFrame && !ToUserFrame(p)) return std::nullopt;
        points.push_back(p);
    }
    return points;
}

// Coordinates are in metres, and coords is left untouched on failure.
int EditTableModel::GetCoordinates(long id, Point3DRandom& coords, bool toUserFrame) {
    ObjectPoint* point = PointAt(RowOf(id));
    if (!point) return 0;
    Point3DRandom position;
    if (!point->GetApproximation(position)) return 0;
    if (toUserFrame) {
        Point3DDouble p = Values(position);
        if (!ToUserFrame(p)) return 0;
        position.x().Value() = p.x();
        position.y().Value() = p.y();
        position.z().Value() = p.z();
    }
    coords = position;
    return 1;
}

// Takes metres. Returns 0, with nothing written, when the conversion fails, the id has no row or
// the point has no coordinates.
int EditTableModel::SetCoordinates(long id, Point3DRandom coords, bool fromUserFrame) {
    if (fromUserFrame) {
        Point3DDouble p = Values(coords);
        if (!FromUserFrame(p)) return 0;
        coords.x().Value() = p.x();
        coords.y().Value() = p.y();
        coords.z().Value() = p.z();
    }
    ObjectPoint* point = PointAt(RowOf(id));
    if (!point) return 0;
    Point3DRandom present;
    if (!point->GetApproximation(present)) return 0;
    // An edit changes the values only; the point keeps its present variances.
    coords.x().variance() = present.x().variance();
    coords.y().variance() = present.y().variance();
    coords.z().variance() = present.z().variance();
    // Recorded before the position is overwritten, and notified after, so that listeners read the
    // new position.
    point->RecordPositionChange();
    point->SetApproximation(coords);
    point->NotifyChanged();
    return 1;
}

// Gives the k-th point to the k-th selected row; ids without a row are passed over. On a return of
// 0 the points already written stay written, and undoing them is up to the caller.
int EditTableModel::ApplyPoints(const std::set<long>& ids, const std::vector<Point3DDouble>& points,
                                bool fromUserFrame) {
    Progress progress(kSettingCoordinates, 1, static_cast<int>(ids.size()));
    std::size_t k = 0;
    // The ids first: a notice of a written point may rebuild the rows.
    std::vector<long> targets;
    for (ObjectPoint* point : rows)
        if (ids.count(point->GetId())) targets.push_back(point->GetId());
    for (long id : targets) {
        if (k >= points.size()) return 0;
        const Point3DDouble& p = points[k];
        // Only the values matter here, because SetCoordinates fills in the variances.
        Point3DRandom coords(RandomVariable(p.x()), RandomVariable(p.y()), RandomVariable(p.z()));
        if (!SetCoordinates(id, coords, fromUserFrame)) return 0;
        ++k;
        progress.Step(static_cast<int>(k));
    }
    return 1;
}

// Measured in the user's frame and returned in the project's unit: offsets of 3, 4 and 0 metres
// give 5 metres before conversion. A point that cannot be read gives 0.
double EditTableModel::Distance(long idA, long idB) {
    Point3DRandom a;
    Point3DRandom b;
    if (!GetCoordinates(idA, a, true) || !GetCoordinates(idB, b, true)) return 0;
    const double dx = b.x().Value() - a.x().Value();
    const double dy = b.y().Value() - a.y().Value();
    const double dz = b.z().Value() - a.z().Value();
    return units.FromMetres(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Moves one point along the line from the fixed one. With the fixed point at the origin, the other
// at (3, 4, 0) and a distance of 10 metres, the scale is 2 and the point lands at (6, 8, 0).
void EditTableModel::SetDistance(double distance, long idFixed, long idMoved) {
    // A distance of zero would merge the points and lose the direction between them, so it is
    // ignored.
    if (distance == 0 || rows.empty()) return;
    Point3DRandom a;
    Point3DRandom b;
    if (!GetCoordinates(idFixed, a, true) || !GetCoordinates(idMoved, b, true)) return;
    const double dx = b.x().Value() - a.x().Value();
    const double dy = b.y().Value() - a.y().Value();
    const double dz = b.z().Value() - a.z().Value();
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Points that coincide give no direction to move along. Written as a negation, the test also
    // stops a length that is not a number.
    if (!(length > 1e-10)) return;
    const double scale = units.ToMetres(distance) / length;
    b.x().Value() = a.x().Value() + dx * scale;
    b.y().Value() = a.y().Value() + dy * scale;
    b.z().Value() = a.z().Value() + dz * scale;
    SetCoordinates(idMoved, b, true);
}

// Puts every row back on the default height that RowHeight returns for -1.
void EditTableModel::ResetRowHeights() {
    std::fill(rowHeights.begin(), rowHeights.end(), -1);
}

void EditTableModel::ResetColWidths() {
    std::fill(colWidths.begin(), colWidths.end(), -1);
}
