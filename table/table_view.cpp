/*
 * Keeps the table's selection as point ids rather than row numbers, so it still names the same
 * points after a sort. Highlights on screen are toggled, so a second toggle of a row removes the
 * first, and each change to the set has to be matched by one toggle or a repaint. SelectRow does
 * both and then tells the owning EditTable; Deselect and AddToSelection change the set and leave
 * drawing and notice to the caller.
 */
#include "table/table_view.h"

#include <algorithm>

#include "platform/views/gui/v_port.h"
#include "services/math_exception.h"
#include "services/messages.h"
#include "services/user_terminated_exception.h"
#include "table/edit_table.h"
#include "table/edit_table_model.h"

VANTREL_DEFINE_CLASS(TableView, VTableView)

TableView::TableView() = default;

TableView::TableView(EditTableModel* model, const VFrame& frame, VWindow* parent,
                     int rowHeaderWidth, int colHeaderHeight, int style)
    : VTableView(model, frame, parent, rowHeaderWidth, colHeaderHeight, style),
      owner(dynamic_cast<EditTable*>(parent)) {}

EditTableModel* TableView::GetTableModel() const {
    return dynamic_cast<EditTableModel*>(GetModel());
}

void TableView::SelectionChanged() {
    if (owner) owner->UpdatePanel();
}

// Goes by table order, not by the order of selecting, and gives -1 when no selected id has a row.
int TableView::FirstSelectedRow() {
    EditTableModel* model = GetTableModel();
    if (!model) return -1;
    for (int row = 0; row < model->Rows(); ++row)
        if (selection.count(model->IdAt(row))) return row;
    return -1;
}

// With extend, a selected row is taken out and another is added; without it, the row replaces the
// selection. If rows 2 and 5 are selected, extending on 2 leaves 5 selected and current. A
// negative id adds nothing, but without extend it still clears.
void TableView::SelectRow(int row, int extend) {
    EditTableModel* model = GetTableModel();
    if (!model) return;
    const long id = model->IdAt(row);
    if (extend && id >= 0 && selection.count(id)) {
        selection.erase(id);
        ToggleRowHighlight(row);
        if (!selection.empty()) SetCurrentRow(FirstSelectedRow());
        SelectionChanged();
        return;
    }
    // Has to come before the insert, or the new row would be cleared along with the old ones.
    if (!extend) ClearSelection();
    if (id >= 0) {
        selection.insert(id);
        SetCurrentRow(row);
        SetCurrentCol(0);
        ToggleRowHighlight(row);
    }
    SelectionChanged();
}

void TableView::ClearSelection() {
    // Toggles the highlights off, which needs the ids still in the set.
    RedrawSelection();
    selection.clear();
}

// Ids come out in present row order, and one without a row is left out.
std::vector<long> TableView::SelectedIds() {
    std::vector<long> ids;
    EditTableModel* model = GetTableModel();
    if (!model || selection.empty()) return ids;
    for (int row = 0; row < model->Rows(); ++row) {
        const long id = model->IdAt(row);
        if (selection.count(id)) ids.push_back(id);
    }
    return ids;
}

int TableView::ToggleRowHighlight(int row) {
    // Lets RedrawSelection pass on a row outside the table without checking it.
    if (row < 0 || row >= GetModel()->Rows()) return 0;
    SetHighlight(kInvertedOutline, kRowBand);
    HighlightCell(row, 0, 0, 0);
    return 1;
}

int TableView::ToggleCellHighlight(int row, int col) {
    if (row < 0 || row >= GetModel()->Rows()) return 0;
    SetHighlight(kInvertedOutline, kCellBand);
    HighlightCell(row, col, 0, 0);
    return 1;
}

void TableView::RedrawSelection() {
    EditTableModel* model = GetTableModel();
    if (!model || selection.empty()) return;
    for (long id : selection) ToggleRowHighlight(model->RowOf(id));
}

// Returns 0 if the id was not selected. Otherwise the current row moves to the first one still
// selected, if there is one.
int TableView::Deselect(long id) {
    if (!selection.erase(id)) return 0;
    if (!selection.empty()) SetCurrentRow(FirstSelectedRow());
    return 1;
}

int TableView::AddToSelection(long id) {
    selection.insert(id);
    return 1;
}

void TableView::DrawHighlights(VPort& bodyPort) {
    EditTableModel* model = GetTableModel();
    if (!model || selection.empty()) return;
    // Only the rows on show: a repaint costs the same for any table size.
    const int last = std::min(model->Rows(), GetFirstRow() + VisibleRows() + 1);
    // With 100 rows, first row 20 and 10 visible, this covers rows 20 to 30, one more than the
    // visible count.
    for (int row = GetFirstRow(); row < last; ++row)
        if (selection.count(model->IdAt(row)))
            DrawBand(bodyPort, HighlightBand(row, 0, kRowBand), kInvertedOutline);
}

void TableView::ColumnHeaderClicked(int col) {
    EditTableModel* model = GetTableModel();
    if (!model) return;
    // Taken before sorting, so that the current row can follow its point to the new place.
    const long id = model->IdAt(GetCurrentRow());
    try {
        model->SortByColumn(col);
    } catch (const UserTerminatedException&) {
        // The user quit the sort: the rows stay as they were.
    } catch (const MathException& e) {
        ShowMathError(e.GetKind());
    }
    // Also reached after either caught exception, so the view is redrawn whether or not the sort
    // completed.
    SetCurrentRow(model->RowOf(id));
    RedrawAll();
}

// Answers 1 to each key without acting on it.
int TableView::key(int /*keyCode*/, char /*character*/) {
    return 1;
}
