#pragma once

#include "platform/views/v_string.h"
#include "windows/status_contents.h"

class Cylinder;
class Project;

// The status line of a pressed cylinder: diameter, axis length and
// direction, station angle, residual error with a quality word and the
// number of oriented photographs, in the project's units and coordinate
// system, rebuilt whenever the cylinder changes.
class CylinderStatusBar : public StatusContents {
    VANTREL_CLASS(CylinderStatusBar)

  public:
    static constexpr int kPosition = 13;

    CylinderStatusBar() = default;
    CylinderStatusBar(Cylinder* cylinder, Project* project);

    void SetCylinder(Cylinder* cylinder);
    Cylinder* GetCylinder() const { return cylinder; }
    void RebuildTexts() override;
    VString GetText();
    // The quality word's string for an error in per cent of the diameter.
    static int QualityString(double error);

  private:
    void Watch();

    Cylinder* cylinder = nullptr;
    Project* project = nullptr;
};

VANTREL_CLASS_RECORD(CylinderStatusBar);
