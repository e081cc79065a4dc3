/*
 * Runs the 3D window and its options dialog against a small fixture project, with a scripted user
 * answering the dialog. The dialog opens while the window is being constructed, so each test
 * scripts the answer first and then inspects the viewer. The options remembered between viewers
 * are shared by the whole program, so tests that change them put the defaults back. Other tests
 * cover updates while minimised and the symbol sizes kept in the settings.
 */
#include "viewer3d/mdi_project_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/d3drm/i_direct3drm_viewport.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/scoped_install.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "viewer3d/project_viewer.h"
#include "viewer3d/project_viewer_options.h"
#include "viewer3d/scene_test_support.h"
#include "services/preferences.h"

namespace {

namespace t = vantrel::testing;
using scenetest::Fixture;

// The members are destroyed in reverse order, so the main frame goes before the fixture's project.
class MdiProjectViewTest : public ::testing::Test {
  protected:
    MdiProjectViewTest() { frame.show(); }
    // Waits until the viewer has drawn.
    void Shown(ProjectViewer* viewer) {
        // Gives up after 200 rounds of 10 ms, about two seconds plus drawing time, without
        // failing; the checks that follow must notice a viewer that never drew.
        for (int i = 0; i < 200 && viewer->RenderCount() == 0; ++i) {
            t::drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    Fixture fx;
    VMdiAppView frame{VFrame(20, 20, 640, 480)};
};

TEST_F(MdiProjectViewTest, OptionsFirstThenTheSceneTheyAskFor) {
    t::ScriptedUser user;
    // Must be in place before the window is made, because the constructor runs the dialog.
    user.onDialog("PROJECTVIEWEROPTIONS", [](t::DialogDriver& d) {
        d.check(104, true);  // Surfaces
        d.check(121, true);  // Camera Stations
        d.chooseRadio(111);  // Bottom
        d.press(301);
    });
    auto* window = new MdiProjectView(&frame, &fx.project);
    window->resize(420, 320);
    window->show();
    ProjectViewer* viewer = window->GetViewer();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->Maker().showSurfaces, 1);
    EXPECT_EQ(viewer->Maker().showStations, 1);
    // The Bottom button chosen above is reset direction 3.
    EXPECT_EQ(viewer->GetResetDirection(), 3);
    EXPECT_EQ(viewer->Maker().cameras.count(), 1);
    // With Surfaces checked, the face of the fixture must have received a 3D object during the
    // build.
    EXPECT_TRUE(viewer->Maker().features.getValueAtKey(fx.face)->d3drmObj);
    Shown(viewer);
    t::saveWindowPng(window, "project_viewer_fixture");
    // The mouse modes pass on; the window's own mode stays what the viewer says.
    window->SetViewerMode(1);
    EXPECT_EQ(viewer->MouseModeSet(), 1);
    // SetViewerMode passes on 0 and 1 only, so 5 leaves the viewer at mode 1.
    window->SetViewerMode(5);
    EXPECT_EQ(viewer->MouseModeSet(), 1);
    // Either mouse mode reads back as 0.
    EXPECT_EQ(window->GetViewMode(), 0);
    window->SetViewerMode(0);
    EXPECT_EQ(window->GetViewMode(), 0);
    // Back to the defaults, or the next viewer in this program would start with Surfaces and
    // Bottom.
    ProjectViewer::RememberedOptions() = ProjectViewer::Options();
    delete window;
}

// The options remembered from an earlier viewer hold from the new viewer's
// first frame, whether the user confirms or cancels the dialog they show.
TEST_F(MdiProjectViewTest, RememberedOrthographicHoldsFromTheFirstFrame) {
    // 301 confirms the dialog and 302 cancels it; the remembered options must hold either way.
    for (int button : {301, 302}) {
        SCOPED_TRACE(button);
        ProjectViewer::Options remembered;
        remembered.orthographic = 1;
        remembered.resetDirection = 4;  // Left
        ProjectViewer::RememberedOptions() = remembered;
        t::ScriptedUser user;
        bool shownOrthographic = false;
        user.onDialog("PROJECTVIEWEROPTIONS", [&](t::DialogDriver& d) {
            // Read before the button is pressed, so it shows what the dialog opened with and not
            // what the test entered.
            shownOrthographic = d.isChecked(106);
            d.press(button);
        });
        auto* window = new MdiProjectView(&frame, &fx.project);
        window->resize(420, 320);
        window->show();
        ProjectViewer* viewer = window->GetViewer();
        ASSERT_TRUE(viewer);
        Shown(viewer);
        EXPECT_TRUE(shownOrthographic);
        EXPECT_EQ(viewer->IsOrthographic(), 1);
        EXPECT_EQ(viewer->GetResetDirection(), 4);
        ASSERT_TRUE(viewer->GetViewport());
        EXPECT_EQ(viewer->GetViewport()->GetProjection(), D3DRMPROJECT_ORTHOGRAPHIC);
        // One click on Orthographic in the dialog turns it to Perspective.
        user.onDialog("PROJECTVIEWEROPTIONS", [](t::DialogDriver& d) {
            d.press(106);
            d.press(301);
        });
        // Opens the dialog again on the living viewer, and the change must reach it without a new
        // window.
        viewer->OptionsRequested();
        EXPECT_EQ(viewer->IsOrthographic(), 0);
        ProjectViewer::RememberedOptions() = ProjectViewer::Options();
        delete window;
    }
}

TEST_F(MdiProjectViewTest, MinimiseEditRestoreRebuildsOnce) {
    t::ScriptedUser user;
    user.onDialog("PROJECTVIEWEROPTIONS", [](t::DialogDriver& d) { d.press(302); });
    auto* window = new MdiProjectView(&frame, &fx.project);
    window->show();
    ProjectViewer* viewer = window->GetViewer();
    ASSERT_TRUE(viewer);
    // Cancel still builds, with the start values.
    EXPECT_EQ(viewer->RebuildCount(), 1);
    EXPECT_EQ(viewer->Maker().showSurfaces, 0);
    window->minimize();
    t::drain();
    // A second suspend on top of the one from minimising. Restoring and activating below can each
    // resume, yet the single edit must lead to a single rebuild.
    window->SetUpdatesSuspended(1);
    fx.points[0]->SetApproximation(scenetest::At(0, 0, 1));
    fx.points[0]->NotifyChanged();
    // The edit is held while suspended: the count is still that of the first build.
    EXPECT_EQ(viewer->RebuildCount(), 1);
    window->restore();
    t::drain();
    window->ChildActivated(nullptr);
    EXPECT_EQ(viewer->RebuildCount(), 2);
    // The held edit is answered by the rebuild alone, not by replaying the change as well.
    EXPECT_EQ(viewer->ReplayCount(), 0);
    delete window;
}

TEST(ProjectViewerOptions, EnablingProjectionAndSizes) {
    Fixture fx;
    VMdiAppView frame{VFrame(20, 20, 300, 200)};
    t::ScriptedUser user;
    user.onDialog("PROJECTVIEWEROPTIONS", [](t::DialogDriver& d) {
        d.check(104, true);
        d.check(119, true);
        d.check(104, false);  // Photo Textures goes with Surfaces
        d.press(106);
        d.press(106);  // twice: back to Perspective
        // Zero lies below the permitted range, so the lowest size, 0.01, is stored in its place.
        d.setText(148, "0");
        d.press(301);
    });
    ProjectViewerOptions dialog(&frame);
    dialog.Run();
    ProjectViewer::Options o;
    int sizesChanged = 0;
    dialog.GetValues(o, sizesChanged);
    EXPECT_EQ(o.surfaces, 0);
    EXPECT_EQ(o.photoTextures, 0);
    EXPECT_EQ(o.orthographic, 0);
    EXPECT_EQ(sizesChanged, 1);
    // The fallback of 0.5 would come back if nothing had been stored, so 0.01 proves that the
    // dialog wrote the corrected size.
    EXPECT_DOUBLE_EQ(
        Preferences::Global().GetReal(XSceneMaker::kLineSizeKey, 0.5, XSceneMaker::kSection), 0.01);
}

// The symbol sizes are the settings': run again after the settings file was
// edited (by hand, or by another viewer), the dialog shows the sizes as they
// are now, and an OK that changes nothing writes nothing back.
TEST(ProjectViewerOptions, EachRunShowsTheSizesTheSettingsHoldNow) {
    Fixture fx;
    const std::string ini = fx.scratch.Path("vtrl3.ini");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // settings open it.
    std::ofstream(ini) << "[ProjectViewer(3D_Viewer)]\nPointSizePercent(0.01-100.0)=2.5\n";
    Preferences settings(ini.c_str());
    // Declared after the settings, so it is destroyed before the object it installs.
    testsupport::ScopedInstall<Preferences*> installed(&Preferences::Install, &settings);
    VMdiAppView frame{VFrame(20, 20, 300, 200)};
    t::ScriptedUser user;
    std::string shown;
    // Scripts one answer, and is called before each run: it notes the point size shown and
    // confirms without changing anything.
    auto answer = [&] {
        user.onDialog("PROJECTVIEWEROPTIONS", [&](t::DialogDriver& d) {
            shown = d.text(147);
            d.press(301);
        });
    };
    answer();
    ProjectViewerOptions dialog(&frame);
    dialog.Run();
    EXPECT_DOUBLE_EQ(std::stod(shown), 2.5);

    // Rewrites the file behind the open settings object. The same dialog object must now show 0.3;
    // 2.5 would mean that it kept the value of its first run.
    std::ofstream(ini) << "[ProjectViewer(3D_Viewer)]\nPointSizePercent(0.01-100.0)=0.3\n"
                          "LineSizePercent(0.01-100.0)=0.5\n"
                          "StationSizePercent(0.01-150.0)=10\n";
    answer();
    dialog.Run();
    EXPECT_DOUBLE_EQ(std::stod(shown), 0.3);
    ProjectViewer::Options o;
    // Starts at 1, so the 0 expected below has to be written by GetValues.
    int sizesChanged = 1;
    dialog.GetValues(o, sizesChanged);
    EXPECT_EQ(sizesChanged, 0);
    EXPECT_DOUBLE_EQ(settings.GetReal(XSceneMaker::kPointSizeKey, 0.5, XSceneMaker::kSection), 0.3);
}

}  // namespace
