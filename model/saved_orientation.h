#pragma once

// A camera station's orientation as its undo records save it: the angles
// with their variances and fixed flags, and which of the station's two
// descriptions (angles, look-at) was up to date.

#include "numerics/point_3d_random.h"

struct SavedOrientation {
    Point3DRandom angles;
    int anglesValid = 0;
    int vectorValid = 0;
    // Set once the record holds an orientation.
    int saved = 0;
};
