#pragma once

// What a table widget shows: how many rows and columns, how high and wide
// each is. The plain model has one cell of the default size and refuses
// resizing; models of real tables override what they know.

#include "platform/views/v_object.h"

class VTableView;

class VTableModel : public VObject {
    VANTREL_CLASS(VTableModel)
  public:
    VTableModel() = default;

    void SetDefaultColWidth(int width) { defaultColWidth = width; }
    void SetDefaultRowHeight(int height) { defaultRowHeight = height; }
    int GetDefaultColWidth() const { return defaultColWidth; }
    int GetDefaultRowHeight() const { return defaultRowHeight; }

    virtual int RowHeight(int row);
    virtual int ColWidth(int col);
    virtual int TotalHeight();
    virtual int TotalWidth();
    // 1 when the size was stored, 0 when refused.
    virtual int SetRowHeight(int row, int height);
    virtual int SetColWidth(int col, int width);
    virtual int Rows();
    virtual int Cols();
    // Draw into the view's cell rectangle on the view's port, both set by
    // the pane that paints.
    virtual void DrawCell(VTableView& /*view*/, int /*row*/, int /*col*/) {}
    virtual void DrawRowHeader(VTableView& /*view*/, int /*row*/) {}
    virtual void DrawColHeader(VTableView& /*view*/, int /*col*/) {}

  private:
    int defaultColWidth = 30;
    int defaultRowHeight = 20;
};

VANTREL_CLASS_RECORD(VTableModel);
