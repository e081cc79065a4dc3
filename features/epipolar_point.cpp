/*
 * Defines the class record that names ObjectPoint as EpipolarPoint's base.
 */
#include "features/epipolar_point.h"

VANTREL_DEFINE_CLASS(EpipolarPoint, ObjectPoint)
