/*
 * Draws a fiducial's symbol, in the caller's pen colour through DrawWith or in its own colour
 * through DrawSelf.
 */
#include "marking/display_fiducial.h"

#include "model/fiducial_point.h"
#include "platform/views/gui/v_port.h"

VANTREL_DEFINE_CLASS(DisplayFiducial, DisplayPoint)

DisplayFiducial::DisplayFiducial(FiducialPoint* fiducial) : DisplayPoint(fiducial) {}

// The outline and the brush go unused; a hidden item stays dirty.
void DisplayFiducial::DrawWith(VPort& port, const VPen& pen, const VPen&, const VBrush&) {
    if (!shown) return;
    DrawSymbol(port, pen.color(), DisplayBitmaps::fiducial, 4, 4);
    dirty = false;
}

void DisplayFiducial::DrawSelf(VPort& port) {
    VColor c = GetColour();
    port.setRop(VPort::copy);
    port.setOpaque(true);
    DrawWith(port, VPen(c), VPen(VColor(0, 0, 0), 2), VBrush(c));
}
