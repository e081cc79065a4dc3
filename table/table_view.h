#pragma once

// The table viewer's table: a set of selected rows held as the ids of their
// object points, so that a selection survives sorting and rebuilding, drawn
// as inverted frames around the selected rows. It has no keyboard
// navigation; a header click sorts by that column, keeping the current
// point current.

#include <set>
#include <vector>

#include "table/v_table_view.h"

class EditTable;
class EditTableModel;

class TableView : public VTableView {
    VANTREL_CLASS(TableView)
  public:
    TableView();
    // The parent is the table viewer window told of selection changes (any
    // other parent is told nothing).
    TableView(EditTableModel* model, const VFrame& frame, VWindow* parent, int rowHeaderWidth,
              int colHeaderHeight, int style = 0);

    // A plain click selects exactly this row; with extend a selected row
    // leaves the selection and another joins it.
    void SelectRow(int row, int extend);
    void ClearSelection();
    // The selected ids in row order.
    std::vector<long> SelectedIds();
    int SelectionCount() const { return static_cast<int>(selection.size()); }
    const std::set<long>& GetSelection() const { return selection; }
    bool IsSelected(long id) const { return selection.count(id) != 0; }
    // Repaints the row's band, so that its highlight follows the selection;
    // 0 for a row outside the model.
    int ToggleRowHighlight(int row);
    int ToggleCellHighlight(int row, int col);
    void RedrawSelection();
    // 1 when the id was selected; the current row moves to the first
    // selected row left. Nothing is repainted (the callers redraw all).
    int Deselect(long id);
    int AddToSelection(long id);

    EditTableModel* GetTableModel() const;

    void DrawHighlights(VPort& bodyPort) override;
    void ColumnHeaderClicked(int col) override;
    void RowClicked(int row, int extend) override { SelectRow(row, extend); }
    int key(int keyCode, char character) override;

  private:
    void SelectionChanged();
    int FirstSelectedRow();

    std::set<long> selection;
    EditTable* owner = nullptr;
};

VANTREL_CLASS_RECORD(TableView);
