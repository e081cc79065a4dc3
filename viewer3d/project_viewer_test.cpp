#include "viewer3d/project_viewer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "features/feature_collection.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/testing/scripted_user.h"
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
