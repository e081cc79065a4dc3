#pragma once

#include "numerics/point_3d_double.h"

// The rules of a drag in the planner's edit views.
class LayoutDrag {
  public:
    // The first step of a drag is held back while it stays within 2 pixels
    // of the press (whole pixels), so that a click moves nothing.
    static bool HeldBack(double pressX, double pressY, double x, double y);
    // A movement whose three components are all 1e-10 or less moves
    // nothing.
    static bool Negligible(const Point3DDouble& delta);
    // What an axis-aligned restriction plane moves by: the components of
    // the movement along which its normal is not zero.
    static Point3DDouble RestrictionMove(const Point3DDouble& normal, const Point3DDouble& delta);
};
