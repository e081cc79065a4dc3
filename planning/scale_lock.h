#pragma once

#include "numerics/point_3d_double.h"

// The scale lock of the manual orientation: the distance from station to
// target over the focal length stays at the ratio fixed when the lock went
// on, so that zooming the lens dollies the camera and moving the camera
// zooms the lens.
class ScaleLock {
  public:
    // Distance (metres) over focal length (millimetres); 0 for a focal
    // length that is not positive.
    static double Ratio(const Point3DDouble& position, const Point3DDouble& target, double focal);
    // The focal length that keeps the ratio at this distance.
    static double FocalLength(const Point3DDouble& position, const Point3DDouble& target,
                              double ratio);
    // The station moved along its line of sight so that the ratio holds
    // for this focal length; a station on its target stays where it is.
    static Point3DDouble Position(const Point3DDouble& position, const Point3DDouble& target,
                                  double ratio, double focal);
};
