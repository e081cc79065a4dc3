#pragma once

#include "planning/planning_tool_view.h"

// The planning window: the planner over the project's camera layout, with
// the view finder opening beside the perspective view while a station is
// selected.
class PlanningView : public PlanningToolView {
    VANTREL_CLASS(PlanningView)

  public:
    PlanningView();
    PlanningView(VMdiAppView* parent, ChangeAgent* agent, Project* project);

    void ShowStation(CameraStation* station) override;

  protected:
    void RemoveStation(CameraStation* station) override;
};

VANTREL_CLASS_RECORD(PlanningView);
