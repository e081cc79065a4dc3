#pragma once

#include <memory>

#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/restriction_plane.h"
#include "numerics/point_3d_random.h"
#include "planning/edit_world_object.h"
#include "planning/render_store.h"
#include "platform/testsupport/scoped_install.h"
#include "platform/testsupport/temp_folder.h"
#include "services/change_agent.h"
#include "services/preferences.h"

namespace plannertest {

// A store that draws whatever render objects a test adds to its list.
class EmptyStore : public RenderStore {
  public:
    void Rebuild() override {}
};

// Settings of the test's own, in a temporary folder.
class ScopedSettings {
  public:
    ScopedSettings()
        : settings(std::make_unique<Preferences>(folder.file("settings.ini").c_str())),
          install(&Preferences::Install, settings.get()) {}
    Preferences& Get() { return *settings; }

  private:
    testsupport::TempFolder folder;
    std::unique_ptr<Preferences> settings;
    testsupport::ScopedInstall<Preferences*> install;
};

// The planner's fixture layout: the block of testdata/block.plg as an
// editable world object (its top face linked to its bottom), three stations
// around it aimed at its middle and a restriction plane under it.
struct LayoutFixture {
    LayoutFixture() {
        layout.SetChangeAgent(&agent);
        world = new EditWorldObject(VANTREL_PLANNING_TESTDATA "/block.plg", &agent);
        layout.SetWorldObject(world);
        const Point3DDouble middle(100, 50, 50);
        for (const Point3DDouble& at :
             {Point3DDouble(500, -300, 250), Point3DDouble(-250, -350, 300),
              Point3DDouble(100, 450, 150)})
            AddStation(at, middle);
        plane =
            new RestrictionPlane(Point3DDouble(0, 0, -1), Point3DDouble(0, 0, 1), &agent, &layout);
        layout.AddRestrictionPlane(plane);
        agent.Commit();
    }
    CameraStation* AddStation(const Point3DDouble& at, const Point3DDouble& target) {
        CameraStation* station = layout.NewStation(nullptr);
        station->SetPositionAndTarget(Point3DRandom(at.x(), at.y(), at.z()), target);
        return station;
    }

    CameraLayout layout;
    // Goes first, committing what a test left pending while its clients live.
    ChangeAgent agent;
    EditWorldObject* world = nullptr;   // the layout's
    RestrictionPlane* plane = nullptr;  // the layout's
};

}  // namespace plannertest
