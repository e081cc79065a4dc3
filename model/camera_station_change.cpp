/*
 * Defines the run-time class by which ApplyChange recognises a geometry record.
 */
#include "model/camera_station_change.h"

VANTREL_DEFINE_CLASS(CameraStationChange, ChangeRecord)
