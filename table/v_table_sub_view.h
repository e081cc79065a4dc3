#pragma once

// One pane of the table widget: the body with the cells, the row header or
// the column header. It paints its part of the table through the model,
// hit-tests the mouse, and in a header lets the user drag a row or column
// border to resize it (the guide line is state, drawn by the pane's paint).

#include <memory>

#include "platform/views/gui/v_view.h"

class VMouseCursor;
class VPort;
class VTableModel;
class VTableView;

class VTableSubView : public VView {
    VANTREL_CLASS(VTableSubView)
  public:
    enum Kind { kBody = 0, kRowHeader = 1, kColHeader = 2 };
    enum Mode {
        kIdle = 0,
        kOverRowBorder = 1,
        kDraggingRow = 2,
        kOverColBorder = 3,
        kDraggingCol = 4
    };
    enum HitCode {
        kNothing = 0,
        kInCell = 1,
        kInColumn = 2,
        kOnColumnBorder = 3,
        kInRow = 4,
        kOnRowBorder = 5
    };

    VTableSubView();
    VTableSubView(VTableModel* model, const VFrame& frame, VTableView* owner, int kind);
    ~VTableSubView() override;

    int HitTest(int x, int y, int& row, int& col);
    // The cell's band repainted (headers: the header cell).
    void HighlightCell(int row, int col);
    void RedrawCell(int row, int col);
    void SetModel(VTableModel* m) { model = m; }

    int GetKind() const { return kind; }
    int GetMode() const { return mode; }
    int GetDragLine() const { return dragLine; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }

    int mouseDouble(int x, int y) override;
    int mouseDown(int x, int y) override;
    int mouseExit(int buttonDown) override;
    int mouseMove(int x, int y, int buttonDown) override;
    int mouseUp(int x, int y) override;
    int key(int keyCode, char character) override;
    int paint() override;
    int erase() override { return 1; }
    int resized(int w, int h) override;

  private:
    void PaintHeader(VPort& p, const VRect& update);
    void PaintBody(VPort& p, const VRect& update);
    void DrawGuideLine(VPort& p);
    void InvalidateGuideLine();
    void SetSizingCursor(int kind);
    void RestoreCursor();

    VTableView* owner = nullptr;
    VTableModel* model = nullptr;
    int kind = kBody;
    int mode = kIdle;
    int dragIndex = -1;
    int dragStart = 0;
    int dragLine = -1;
    int width = 0;
    int height = 0;
    int contentWidth = 0;
    int contentHeight = 0;
    std::unique_ptr<VMouseCursor> sizingCursor;
};

VANTREL_CLASS_RECORD(VTableSubView);
