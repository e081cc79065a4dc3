#include "viewer3d/project_viewer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "features/feature_collection.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "services/change_agent.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/scoped_environment.h"
#include "platform/testsupport/scoped_install.h"
#include "services/preferences.h"
#include "services/registration.h"
#include "platform/views/gui/v_window.h"
#include "processing/testdata/bal_project.h"
#include "viewer3d/scene_test_support.h"

namespace {

using scenetest::Fixture;

class ProjectViewerTest : public ::testing::Test {
  protected:
    ProjectViewerTest() { host.show(); }
    // The visuals of the viewer's scene frame.
    std::size_t SceneVisuals() {
        IDirect3DRMFrame* frame = nullptr;
        viewer->GetScene(&frame);
        const std::size_t n = frame->Visuals().size();
        viewer->ReleaseScene(frame, 0);
        frame->Release();
        return n;
    }
    void Open() { viewer = new ProjectViewer(&host, &fx.project, 0); }
    void Move(int i, double z) {
        fx.points[static_cast<std::size_t>(i)]->SetApproximation(scenetest::At(0, 0, z));
        fx.points[static_cast<std::size_t>(i)]->NotifyChanged();
    }

    Fixture fx;
    VWindow host{VFrame(40, 40, 400, 300), nullptr};
    ProjectViewer* viewer = nullptr;
};

TEST_F(ProjectViewerTest, FollowsAddedAndRemovedPoints) {
    Open();
    EXPECT_EQ(viewer->RebuildCount(), 1);
    const std::size_t before = SceneVisuals();
    ObjectPoint* added = fx.AddPoint(0.5, 0.5, 0.5);
    added->NotifyChanged();
    EXPECT_EQ(SceneVisuals(), before + 1);
    ASSERT_TRUE(viewer->Maker().points.getValueAtKey(added));
    // A change of a point replaces its cube alone.
    const auto serial = viewer->Maker().points.getValueAtKey(added)->d3drmObj->Serial();
    added->SetApproximation(scenetest::At(0.5, 0.5, 1.5));
    added->NotifyChanged();
    EXPECT_NE(viewer->Maker().points.getValueAtKey(added)->d3drmObj->Serial(), serial);
    EXPECT_EQ(viewer->RebuildCount(), 1);
    fx.project.GetObjectPoints()->removeSame(added);
    EXPECT_EQ(SceneVisuals(), before);
    EXPECT_FALSE(viewer->Maker().points.getValueAtKey(added));
}

TEST_F(ProjectViewerTest, ElevenQueuedChangesReplayTwelveRebuild) {
    Open();
    for (int changes : {11, 12}) {
        const int rebuilds = viewer->RebuildCount();
        const int replays = viewer->ReplayCount();
        viewer->SetUpdatesSuspended(1, 0);
        for (int i = 0; i < changes; ++i) Move(i % 5, 0.1 * i);
        viewer->SetUpdatesSuspended(0, 0);
        EXPECT_EQ(viewer->RebuildCount() - rebuilds, changes == 11 ? 0 : 1) << changes;
        EXPECT_EQ(viewer->ReplayCount() - replays, changes == 11 ? 1 : 0) << changes;
        EXPECT_EQ(viewer->QueuedCount(), 0);
    }
}

TEST_F(ProjectViewerTest, MinimisedChangesRebuildOnceAndQuietResumesDoNothing) {
    Open();
    viewer->SetUpdatesSuspended(1, 1);
    viewer->SetUpdatesSuspended(0, 0);
    EXPECT_EQ(viewer->RebuildCount(), 1);
    viewer->SetUpdatesSuspended(1, 1);
    Move(0, 3.0);
    Move(1, 2.0);
    viewer->SetUpdatesSuspended(0, 0);
    EXPECT_EQ(viewer->RebuildCount(), 2);
    EXPECT_EQ(viewer->ReplayCount(), 0);
    // Not minimised: the one change is replayed.
    viewer->SetUpdatesSuspended(1, 0);
    Move(0, 1.0);
    viewer->SetUpdatesSuspended(0, 0);
    EXPECT_EQ(viewer->RebuildCount(), 2);
    EXPECT_EQ(viewer->ReplayCount(), 1);
}

TEST_F(ProjectViewerTest, APointRemovedWhileSuspendedIsNotReplayed) {
    Open();
    const std::size_t before = SceneVisuals();
    viewer->SetUpdatesSuspended(1, 0);
    ObjectPoint* added = fx.AddPoint(0.5, 0.5, 0.5);
    added->SetApproximation(scenetest::At(0.5, 0.5, 1.0));
    added->NotifyChanged();
    // Without an agent the point is deleted at once.
    fx.project.GetObjectPoints()->removeSame(added);
    viewer->SetUpdatesSuspended(0, 0);
    EXPECT_EQ(SceneVisuals(), before);
    EXPECT_EQ(viewer->Maker().points.count(), 5);
}

TEST_F(ProjectViewerTest, ShowsThePhotoTextureOfAFace) {
    // Red grows to the right and green downwards on the photograph.
    scenetest::TextureTheFace(fx, fx.scratch.Path("wall.bmp"), 256, 256,
                              {{20, 236}, {236, 236}, {20, 20}});
    Open();
    viewer->Maker().showSurfaces = viewer->Maker().showTextures = 1;
    viewer->RebuildScene();
    viewer->ResetView(0);
    for (int i = 0; i < 200 && viewer->RenderCount() == 0; ++i) {
        vantrel::testing::drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto shot = vantrel::testing::readPng(
        vantrel::testing::saveWindowPng(&host, "project_viewer_textured"));
    ASSERT_FALSE(shot.empty());
    // A white face shows a few shades; the photograph shows many.
    std::set<unsigned> colours(shot.rgb.begin(), shot.rgb.end());
    EXPECT_GT(colours.size(), 100u);
}

bool SameRotation(ModelViewer* v, const D3DRMMATRIX4D& m) {
    D3DRMMATRIX4D now;
    v->GetModelRotation(now);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::abs(now[r][c] - m[r][c]) > 1e-5f) return false;
    return true;
}

// The options run again from the strip: only a change of what is shown or
// of the symbol sizes rebuilds the scene; a new projection or direction
// resets the view, anything else only fits it again and keeps the turn.
TEST_F(ProjectViewerTest, OptionsRunAgainRebuildAndResetByWhatChanged) {
    namespace t = vantrel::testing;
    Preferences settings(fx.scratch.Path("settings.ini").c_str());
    testsupport::ScopedInstall<Preferences*> installed(&Preferences::Install, &settings);
    t::ScriptedUser user;
    user.onDialog("PROJECTVIEWEROPTIONS", [](t::DialogDriver& d) { d.press(301); });
    viewer = new ProjectViewer(&host, &fx.project, 1);
    const struct {
        const char* what;
        std::function<void(t::DialogDriver&)> edit;
        int button;
        int rebuilds;
        bool turnKept;
    } cases[] = {
        {"OK as it was", [](t::DialogDriver&) {}, 301, 0, true},
        {"Cancel after a change", [](t::DialogDriver& d) { d.check(104, true); }, 302, 0, true},
        {"Surfaces shown", [](t::DialogDriver& d) { d.check(104, true); }, 301, 1, true},
        {"a larger point", [](t::DialogDriver& d) { d.setText(147, "2"); }, 301, 1, true},
        {"Bottom", [](t::DialogDriver& d) { d.chooseRadio(111); }, 301, 0, false},
        {"Orthographic", [](t::DialogDriver& d) { d.press(106); }, 301, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->Rotate(30, 10);
        D3DRMMATRIX4D turned;
        viewer->GetModelRotation(turned);
        const int rebuilds = viewer->RebuildCount();
        user.onDialog("PROJECTVIEWEROPTIONS", [&c](t::DialogDriver& d) {
            c.edit(d);
            d.press(c.button);
        });
        viewer->OptionsRequested();
        EXPECT_EQ(user.pendingHandlers(), 0);
        EXPECT_EQ(viewer->RebuildCount() - rebuilds, c.rebuilds);
        EXPECT_EQ(SameRotation(viewer, turned), c.turnKept);
    }
    EXPECT_EQ(viewer->Maker().showSurfaces, 1);
    EXPECT_EQ(viewer->GetResetDirection(), 3);
    EXPECT_EQ(viewer->IsOrthographic(), 1);
    ProjectViewer::RememberedOptions() = ProjectViewer::Options();
}

// A notice of the project itself (its scale and rotation changed) rebuilds
// the scene only while the viewer shows the result of the scale/rotation.
TEST_F(ProjectViewerTest, AProjectNoticeRebuildsOnlyWithTheScaleRotationShown) {
    Open();
    for (int shown : {0, 1}) {
        viewer->Maker().useAffine = shown;
        const int rebuilds = viewer->RebuildCount();
        fx.project.GetRegistration()->Notify(&fx.project);
        EXPECT_EQ(viewer->RebuildCount() - rebuilds, shown) << shown;
    }
}

// Another project swapped in: the scene is the new project's, its edits
// are followed and the old one's no longer are.
TEST_F(ProjectViewerTest, SetProjectShowsAndFollowsTheNewProject) {
    Open();
    auto other = std::make_unique<Fixture>();
    other->AddPoint(3, 3, 3);
    viewer->SetProject(&other->project);
    EXPECT_EQ(viewer->Maker().project, &other->project);
    EXPECT_EQ(viewer->Maker().points.count(), other->project.GetObjectPoints()->count());
    EXPECT_FALSE(viewer->Maker().points.getValueAtKey(fx.points[0]));
    const int rebuilds = viewer->RebuildCount();
    ObjectPoint* added = other->AddPoint(4, 4, 4);
    added->NotifyChanged();
    EXPECT_TRUE(viewer->Maker().points.getValueAtKey(added));
    Move(0, 5.0);  // the old project's point
    EXPECT_FALSE(viewer->Maker().points.getValueAtKey(fx.points[0]));
    EXPECT_EQ(viewer->RebuildCount(), rebuilds);
}

// A scene that cannot be built (no folder takes the texture of a face's
// photograph) is reported with message 1063 after the texture's own
// message; the viewer stays open and follows edits.
TEST_F(ProjectViewerTest, AFailedBuildIsReportedAndTheViewerStays) {
    const std::string photo = fx.scratch.Path("wall.bmp");
    scenetest::TextureTheFace(fx, photo, 64, 64, {{1, 60}, {60, 60}, {1, 1}});
    const std::string temp = fx.scratch.Path("tmp");
    std::filesystem::create_directories(temp);
    testsupport::ScopedEnvironment tmpdir("TMPDIR", temp);
    // Each place's temporary name is a folder: neither takes the file.
    std::filesystem::create_directories(XSceneMaker::TextureFileOf(fx.photo) + ".part");
    std::filesystem::create_directories(XSceneMaker::TempTextureFileOf(fx.photo) + ".part");
    vantrel::testing::ScriptedUser user;
    user.onDialog("PROJECTVIEWEROPTIONS", [](vantrel::testing::DialogDriver& d) {
        d.check(104, true);
        d.check(119, true);  // Photo Textures
        d.press(301);
    });
    viewer = new ProjectViewer(&host, &fx.project, 1);
    EXPECT_EQ(user.boxes().countString(1064), 1);
    EXPECT_EQ(user.boxes().countString(1063), 1);
    Move(0, 2.0);
    EXPECT_TRUE(viewer->Maker().points.getValueAtKey(fx.points[0]));
    ProjectViewer::RememberedOptions() = ProjectViewer::Options();
}

// The transform of every station symbol of a maker's scene, in the order of
// the project's stations; an empty one for a station without a symbol.
std::vector<std::vector<float>> StationSymbols(XSceneMaker& maker, Project& project) {
    std::vector<std::vector<float>> all;
    for (VObject* o : *project.GetCameraLayout()->GetStations()) {
        std::vector<float>& pose = all.emplace_back();
        IDirect3DRMFrame* symbol = maker.cameras.getValueAtKey(static_cast<CameraStation*>(o));
        if (!symbol) continue;
        D3DRMMATRIX4D m;
        symbol->GetTransform(m);
        for (const auto& row : m) pose.insert(pose.end(), row, row + 4);
    }
    return all;
}

// The station symbols of the open viewer follow their photographs and the
// edits of their stations at once: after every step they are the symbols a
// fresh build of the same project makes, and the scene holds no other.
TEST_F(ProjectViewerTest, StationSymbolsFollowTheirPhotographsAndEditsAtOnce) {
    ChangeAgent agent;
    fx.project.SetChangeAgent(&agent);
    Open();
    viewer->Maker().showStations = 1;
    viewer->RebuildScene();
    auto* second = new CameraStation();
    second->SetPositionAndTarget(scenetest::At(3, 1, 5), Point3DDouble(1, 1, 0));
    second->SetPhotograph(fx.photo);
    second->SetOriented(1);
    CameraLayout* layout = fx.project.GetCameraLayout();
    PhotoCollection* photos = fx.project.GetPhotoCollection();
    const struct {
        const char* what;
        std::function<void()> edit;
        int symbols;
    } steps[] = {
        {"photograph removed", [&] { photos->RemovePhotograph(fx.photo); }, 0},
        {"removal undone", [&] { agent.Undo(); }, 1},
        {"station moved and turned",
         [&] {
             agent.Commit();  // as each command does
             fx.station->SetPositionAndTarget(scenetest::At(2, 0, 4), Point3DDouble(0, 1, 0));
         },
         1},
        {"turned alone", [&] { fx.station->SetTwist(30); }, 1},
        {"moved undone", [&] { agent.Undo(); }, 1},
        {"oriented station added",
         [&] {
             agent.Commit();
             layout->AddStation(second);
         },
         2},
        {"station removed", [&] { layout->RemoveStation(second); }, 1},
        {"removed while suspended",
         [&] {
             viewer->SetUpdatesSuspended(1, 0);
             photos->RemovePhotograph(fx.photo);
             viewer->SetUpdatesSuspended(0, 0);
         },
         0},
        {"committed", [&] { agent.Commit(); }, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.edit();
        XSceneMaker fresh(&fx.project);
        fresh.export_ = 0;
        fresh.modelSize = 5.0;
        fresh.showStations = 1;
        IDirect3DRMFrame* scene = nullptr;
        ASSERT_EQ(fresh.lpD3DRM->CreateFrame(nullptr, &scene), D3DRM_OK);
        fresh.BuildScene(scene);
        EXPECT_EQ(viewer->Maker().cameras.count(), step.symbols);
        EXPECT_EQ(fresh.cameras.count(), step.symbols);
        EXPECT_EQ(StationSymbols(viewer->Maker(), fx.project), StationSymbols(fresh, fx.project));
        IDirect3DRMFrame* shown = nullptr;
        viewer->GetScene(&shown);
        EXPECT_EQ(shown->Children().size(), static_cast<std::size_t>(step.symbols));
        viewer->ReleaseScene(shown, 0);
        shown->Release();
        scene->Release();
    }
}

// A real project: the Ladybug problem of 49 photographs and 7776 points,
// with its stations.
TEST(ProjectViewerBal, ShowsTheLadybugProject) {
    project_test::Scratch scratch;
    std::unique_ptr<Project> project = bal_project::LoadLadybug();
    ASSERT_TRUE(project);
    VWindow host{VFrame(40, 40, 640, 480), nullptr};
    host.show();
    auto* viewer = new ProjectViewer(&host, project.get(), 0);
    viewer->Maker().showStations = 1;
    viewer->RebuildScene();
    viewer->ResetView(0);
    EXPECT_EQ(viewer->Maker().points.count(), 7776);
    EXPECT_EQ(viewer->Maker().cameras.count(), 49);
    for (int i = 0; i < 200 && viewer->RenderCount() == 0; ++i) {
        vantrel::testing::drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    vantrel::testing::saveWindowPng(&host, "project_viewer_ladybug");
}

}  // namespace
