/*
 * Drives the camera station dialog with scripted input and checks both the texts it shows and what
 * it leaves in the station. A handler has to be registered before the dialog is constructed,
 * because the constructor runs it modally and returns only after the handler has pressed a button
 * that closes it. Expectations about stored values therefore follow the call to Run, while those
 * about fields and messages sit inside the handler.
 */
#include "projectui/camera_station_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "projectui/dialog_test_support.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "numerics/point_3d_random.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "services/registered_object.h"
#include "services/registration.h"

namespace t = vantrel::testing;

namespace {

class StationInfo : public project_test::ProjectDialogTest {
  protected:
    void SetUp() override {
        ProjectDialogTest::SetUp();
        station = project->GetCameraLayout()->NewStation(nullptr);
        agent.Commit();
    }
    void TearDown() override { ProjectDialogTest::TearDown(); }
    void Run(t::ScriptedUser::Handler h) {
        user.onDialog("CameraStationInfo", std::move(h));
        CameraStationInfo dialog(main.get(), station, project.get());
        // A handler still waiting here means that the dialog never opened and that the
        // expectations inside it were not run.
        EXPECT_EQ(user.pendingHandlers(), 0);
    }
    // Starts from the station's present position so that only the three coordinate values change.
    // They are in metres.
    void Place(double x, double y, double z) {
        Point3DRandom p = station->GetPosition();
        p(1).Value() = x;
        p(2).Value() = y;
        p(3).Value() = z;
        station->SetPosition(p, 0);
    }
    CameraStation* station = nullptr;
};

TEST_F(StationInfo, NumbersShowWithFourDecimalsOrInShortForm) {
    // One value below the lower limit of 0.0001, one between the limits and one above 1000000, so
    // both number forms are seen.
    Place(0.00005, 12.5, 2500000.0);
    Run([&](t::DialogDriver& d) {
        EXPECT_EQ(d.text(ids::kStationX), "5e-05");
        EXPECT_EQ(d.text(ids::kStationY), "12.5000");
        EXPECT_EQ(d.text(ids::kStationZ), "2.5e+06");
        EXPECT_EQ(d.text(809), "(m)");
        EXPECT_EQ(d.text(120), "");
        // The station has no photograph, so the constructor adds no number to the title and no
        // image file.
        EXPECT_EQ(d.dialog()->getTitle(), "Camera Station #");
        d.press(ids::kStationCancel);
    });
}

TEST_F(StationInfo, EditsAreParsedInTheProjectUnitAndDegrees) {
    Run([&](t::DialogDriver& d) {
        d.setText(ids::kStationDescription, "North mast");
        d.press(ids::kStationOk);
    });
    EXPECT_EQ(station->GetDescription().str(), "North mast");
    // A changed description alone does not orient the station; only a position or an angle does.
    EXPECT_EQ(station->IsOriented(), 0);
    Run([&](t::DialogDriver& d) {
        // The angle field takes a bare number, so the trailing word makes Ok show a message and
        // leave the dialog open for the next steps.
        d.setText(ids::kStationOmega, "90 deg");
        d.press(ids::kStationOk);
        EXPECT_EQ(user.boxes().countString(484), 1);
        // The bad angle is still in its field, but Ok deals with the position first and returns
        // there, so this press reports the unit.
        d.setText(ids::kStationX, "3 parsecs");
        d.press(ids::kStationOk);
        EXPECT_EQ(user.boxes().countString(415), 1);
        d.setText(ids::kStationX, "3 ft");
        d.setText(ids::kStationOmega, "90");
        d.press(ids::kStationOk);
    });
    // Three feet of 0.3048 m each are 0.9144 m.
    EXPECT_NEAR(station->GetPosition()(1).Value(), 0.9144, 1e-6);
    EXPECT_NEAR(station->GetAngles()(1).Value(), M_PI / 2, 1e-9);
    EXPECT_EQ(station->IsOriented(), 1);
}

// A station placed by hand is oriented from then on, and its watchers (the
// 3D viewer shows oriented stations only) hear of it after it is: the last
// notice finds it oriented at its new position.
TEST_F(StationInfo, WatchersHearOfTheStationOnceItIsOriented) {
    struct Watcher : VObject {
        void Seen(VObject* sender, RegisteredChange*) {
            auto* s = static_cast<CameraStation*>(sender);
            // Each notice overwrites the one before, so the test sees the state at the last of
            // them. The initial -1 is neither oriented state and makes the test fail if no notice
            // comes.
            last = {s->IsOriented(), s->GetPosition()(1).Value()};
        }
        std::pair<int, double> last{-1, 0.0};
    } watcher;
    RegisteredObject observer(&station->GetRegistration(), &watcher, &Watcher::Seen);
    Run([&](t::DialogDriver& d) {
        d.setText(ids::kStationX, "2");
        d.press(ids::kStationOk);
    });
    EXPECT_EQ(watcher.last, std::make_pair(1, 2.0));
}

}  // namespace
