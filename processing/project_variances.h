#pragma once

// The a-priori standard deviations of an adjustment, read from the settings
// and written into a project's stations, marks, points and cameras. A
// negative deviation holds its quantity fixed (RandomVariable::setStdDev).
//
// Section "ControlOrient" in mode 1 (the control orientation), "Process" in
// every other mode (2 before a self-calibrating pass, 4 otherwise; both the
// same here). In mode 1 only the camera values named by the free-parameter
// bits may move; the bits below are the one flag word for the calibration
// values that every caller uses.

#include "numerics/point_2d_random.h"
#include "platform/views/v_object.h"

class Camera;
class Project;

class ProjectVariances : public VObject {
    VANTREL_CLASS(ProjectVariances)
  public:
    enum FreeParameter {
        kFocal = 0x1,
        kPrincipalX = 0x2,
        kPrincipalY = 0x4,
        kFormatWidth = 0x8,
        kFormatHeight = 0x10,
        kK1 = 0x20,
        kK2 = 0x40,
        kP1 = 0x80,
        kP2 = 0x100,
    };

    ProjectVariances() = default;
    // The reserved argument is always 0.
    ProjectVariances(int mode, int reserved, int freeParameters);

    void Load(Project* project);
    void ApplyCamera(Camera* camera, const char* section);

    int GetMode() const { return mode; }
    int GetFreeParameters() const { return freeParameters; }
    const char* Section() const { return mode == 1 ? "ControlOrient" : "Process"; }
    // The deviations Load gives the marks, in pixels: the weights that the
    // orientation gives them too, whatever the marks store.
    Point2DRandom MarkDeviation() const;

  private:
    int mode = 4;
    int freeParameters = 0;
};

VANTREL_CLASS_RECORD(ProjectVariances);
