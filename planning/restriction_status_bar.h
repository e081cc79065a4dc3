#pragma once

#include "services/units.h"
#include "windows/status_contents.h"

class RestrictionPlane;

// The status line of the planner's selected restriction plane: the plane's
// depth along its axis.
class RestrictionStatusBar : public StatusContents {
    VANTREL_CLASS(RestrictionStatusBar)

  public:
    RestrictionStatusBar();
    RestrictionStatusBar(RestrictionPlane* restriction, const Units& units);

    void SetRestriction(RestrictionPlane* restriction);
    RestrictionPlane* GetRestriction() const { return restriction; }
    void SetUnits(const Units& units);
    void RebuildTexts() override;

  private:
    void Watch();
    Units units;
    RestrictionPlane* restriction = nullptr;
};

VANTREL_CLASS_RECORD(RestrictionStatusBar);
