/*
 * Gives SurfacePointChange its class definition, with ChangeRecord named as the base.
 */
#include "model/sfpnchng.h"

VANTREL_DEFINE_CLASS(SurfacePointChange, ChangeRecord)
