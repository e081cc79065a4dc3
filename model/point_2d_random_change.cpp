/*
 * Expands the class definition macro for Point2DRandomChange, naming ChangeRecord as base.
 */
#include "model/point_2d_random_change.h"

VANTREL_DEFINE_CLASS(Point2DRandomChange, ChangeRecord)
