/*
 * Supplies the class definition of CameraStationChange through VANTREL_DEFINE_CLASS, with
 * ChangeRecord as base.
 */
#include "model/cstnchng.h"

VANTREL_DEFINE_CLASS(CameraStationChange, ChangeRecord)
