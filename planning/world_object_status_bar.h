#pragma once

#include "services/units.h"
#include "windows/status_contents.h"

class WorldObject;

// The status line of the planner's world object: the height, width and
// depth of its shape.
class WorldObjectStatusBar : public StatusContents {
    VANTREL_CLASS(WorldObjectStatusBar)

  public:
    WorldObjectStatusBar();
    WorldObjectStatusBar(WorldObject* worldObject, const Units& units);

    void SetUnits(const Units& units);
    void RebuildTexts() override;

  private:
    Units units;
    WorldObject* worldObject = nullptr;
};

VANTREL_CLASS_RECORD(WorldObjectStatusBar);
