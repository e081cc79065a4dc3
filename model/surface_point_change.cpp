/*
 * Gives SurfacePointChange its class definition, with ChangeRecord named as the base.
 */
#include "model/surface_point_change.h"

VANTREL_DEFINE_CLASS(SurfacePointChange, ChangeRecord)
