/*
 * Supplies the class definition of CameraChange through VANTREL_DEFINE_CLASS, with ChangeRecord as
 * base.
 */
#include "model/camrchng.h"

VANTREL_DEFINE_CLASS(CameraChange, ChangeRecord)
