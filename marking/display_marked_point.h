#pragma once

#include <string>

#include "marking/display_point.h"

class MarkedPoint;
class ObjectPoint;

// An ordinary mark: its symbol (control points their own), the id and tag
// label and the residual vector to the projection of its object point.
class DisplayMarkedPoint : public DisplayPoint {
    VANTREL_CLASS(DisplayMarkedPoint)

  public:
    DisplayMarkedPoint() = default;
    explicit DisplayMarkedPoint(MarkedPoint* mark);

    void SetResidual(int show, int factor) override {
        showResidual = show != 0;
        residualFactor = factor;
    }
    void UpdateFromObject() override;
    void SetShowTag(int show) override { showTag = show != 0; }
    void SetShowId(int show) override { showId = show != 0; }
    void SetViewPosition(const Point2DDouble& position) override;
    PhotoPoint* HitTest(const Point2DDouble& position) override;
    void GetBounds(VRect& out, VPort* port) override;
    VColor GetColour() const override;
    void DrawWith(VPort& port, const VPen& pen, const VPen& outline, const VBrush& brush) override;
    void DrawSelf(VPort& port) override;
    virtual int IsControl();
    virtual void DrawLabel(VPort& port, const VBrush& brush);
    virtual void DrawResidual(VPort& port, const VPen& pen, const VPen& outline);

    MarkedPoint* GetMark() const;
    bool IsOfObjectPoint(const ObjectPoint* op) const;
    std::string BuildLabel(VRect& out, const VPort* port);
    void LabelOrigin(int& x, int& y) const {
        x = pixelX + 2;
        y = pixelY + 2;
    }

  protected:
    // Symbol, label and residual with the given symbol.
    void DrawMark(VPort& port, const VPen& pen, const VBrush& brush, const VPen& outline,
                  DisplayBitmaps::Shape shape, int offset);

    // Bytes first, filling what the base leaves after its own.
    VColor scaleColour;
    VColor referenceColour;
    bool lastControl = false;
    bool residualValid = false;
    bool labelValid = false;
    bool showTag = false;
    bool showId = false;
    bool showResidual = false;
    int residualFactor = 1;
    VRect residualRect;
    VRect labelRect;
};

VANTREL_CLASS_RECORD(DisplayMarkedPoint);
