/*
 * Draws a surface mark as a bare symbol in the pen's colour; a hidden mark stays dirty.
 */
#include "marking/display_surface_mark.h"

#include "platform/views/gui/v_port.h"

VANTREL_DEFINE_CLASS(DisplaySurfaceMark, DisplayMarkedPoint)

void DisplaySurfaceMark::DrawWith(VPort& port, const VPen& pen, const VPen&, const VBrush&) {
    if (!shown) return;
    DrawSymbol(port, pen.color(), DisplayBitmaps::surface, 4, 4);
    dirty = false;
}
