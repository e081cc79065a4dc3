/*
 * Draws a single edge point's symbol in plain copy mode; a hidden item returns early and so stays
 * dirty.
 */
#include "marking/display_cylinder_point.h"

#include "fitting/cylinder_point.h"
#include "platform/views/gui/v_port.h"

VANTREL_DEFINE_CLASS(DisplayCylinderPoint, DisplayPoint)

DisplayCylinderPoint::DisplayCylinderPoint(CylinderPoint* point) : DisplayPoint(point) {}

void DisplayCylinderPoint::DrawSelf(VPort& port) {
    if (!shown) return;
    port.setRop(VPort::copy);
    DrawSymbol(port, GetColour(), DisplayBitmaps::cylinder, 4, 4);
    dirty = false;
}
