/*
 * Gives the fallback answers of a table model, with totals summed through the virtual size calls,
 * so that a model overriding only RowHeight or ColWidth still gets matching totals.
 */
#include "table/v_table_model.h"

VANTREL_DEFINE_CLASS(VTableModel, VObject)

int VTableModel::RowHeight(int /*row*/) {
    return defaultRowHeight;
}

int VTableModel::ColWidth(int /*col*/) {
    return defaultColWidth;
}

int VTableModel::TotalHeight() {
    int total = 0;
    const int rows = Rows();
    for (int row = 0; row < rows; ++row) total += RowHeight(row);
    return total;
}

int VTableModel::TotalWidth() {
    int total = 0;
    const int cols = Cols();
    for (int col = 0; col < cols; ++col) total += ColWidth(col);
    return total;
}

// Returning 0 makes the pane skip the layout reset after a drag.
int VTableModel::SetRowHeight(int /*row*/, int /*height*/) {
    return 0;
}

int VTableModel::SetColWidth(int /*col*/, int /*width*/) {
    return 0;
}

int VTableModel::Rows() {
    return 1;
}

int VTableModel::Cols() {
    return 1;
}
