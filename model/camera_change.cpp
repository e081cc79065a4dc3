/*
 * Defines CameraChange for the class macros, with ChangeRecord as its parent.
 */
#include "model/camera_change.h"

VANTREL_DEFINE_CLASS(CameraChange, ChangeRecord)
