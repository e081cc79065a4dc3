/*
 * Declares a point item whose look is a bitmap: DrawSelf picks the colour and leaves the drawing
 * to DrawWith.
 */
#pragma once

#include "marking/display_point.h"

class FiducialPoint;

// A fiducial mark: its cross symbol.
class DisplayFiducial : public DisplayPoint {
    VANTREL_CLASS(DisplayFiducial)

  public:
    DisplayFiducial() = default;
    explicit DisplayFiducial(FiducialPoint* fiducial);

    void DrawWith(VPort& port, const VPen& pen, const VPen& outline, const VBrush& brush) override;
    void DrawSelf(VPort& port) override;
};

VANTREL_CLASS_RECORD(DisplayFiducial);
