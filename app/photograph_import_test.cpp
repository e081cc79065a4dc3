// Photograph Import from the menu, as a person removes a photograph: what
// stood only on it goes with it.
#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "features/feature_collection.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "numerics/point_2d_random.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/message_box.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "platform/testsupport/scoped_environment.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_mdi_view.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "viewer3d/mdi_project_view.h"
#include "viewer3d/project_viewer.h"
#include "windows/thumb_group.h"

namespace t = vantrel::testing;

namespace {

// Drives the Photo Import dialog through a scripted user and checks what the removal of the first
// of two photographs leaves behind in the project, the undo state and an open 3D viewer. Both
// tests write two small images to disk, build a project on them and commit it. They then queue the
// answers to the message box and the dialog before firing the menu command, because the handlers
// have to be waiting when the dialog comes up. The points made by the fixture's helpers differ in
// which photographs they are marked on, and that decides which features survive.
class PhotographImport : public apptest::AppTest {
  protected:
    // Gives the new point one mark in each photograph listed. The list therefore decides what a
    // removal does to it: a point made with {photos[0]} loses its only mark, while one made with
    // both photographs keeps a mark in the second.
    ObjectPoint* MarkedOn(Project* project, std::initializer_list<Photograph*> photos) {
        auto* point = new ObjectPoint(project->GetObjectPoints(), project->NextPointId(), nullptr);
        project->GetObjectPoints()->add(point);
        for (Photograph* photo : photos) {
            // The x follows the point's id so that marks of different points in one photograph do
            // not coincide: id 3 is marked at (30, 20).
            auto* mark = new MarkedPoint(
                Point2DRandom(RandomVariable(10.0 * double(point->GetId())), RandomVariable(20.0)),
                nullptr, MarkedPoint::NormalMark);
            photo->AddMarkedPoint(mark);
            mark->SetObjectPoint(point);
        }
        return point;
    }
    // In the Photo Import dialog: the first tile of the project's strip,
    // Remove, OK.
    static void RemoveTheFirstProjectPhotograph(t::DialogDriver& d) {
        // The project's strip, on the right, fills as the loop comes round.
        VWindow* tile = nullptr;
        // Each turn searches the children afresh and lets the message loop run if no filled strip
        // was found. The limit of 100 turns makes a strip that stays empty end in the assertion
        // below instead of a hang.
        for (int i = 0; i < 100 && !tile; ++i) {
            for (VWindow* w : d.dialog()->children())
                if (auto* strip = dynamic_cast<ThumbGroup*>(w)) {
                    int x, y, width, height;
                    strip->getRel(x, y, width, height);
                    // The position tells the project's strip from any other thumbnail group
                    // further left. The count is tested before idAt(0), so an empty strip means
                    // another turn.
                    if (x > 200 && strip->GetThumbnails() && strip->GetThumbnails()->count())
                        tile = static_cast<VWindow*>(strip->GetThumbnails()->idAt(0));
                }
            if (!tile) t::drain();
        }
        // A failed assertion leaves only this helper, before Remove or OK is pressed.
        ASSERT_TRUE(tile);
        int x, y, width, height;
        tile->getRel(x, y, width, height);
        t::click(tile, width / 2, height / 2);
        t::drain();
        // Shows that the click on the middle of the tile selected it, which Remove depends on.
        EXPECT_TRUE(d.isEnabled(ids::kPhotoImportRemove));
        d.press(ids::kPhotoImportRemove);
        d.press(ids::kPhotoImportOk);
    }
    // The line is not yet in any project; the caller adds it to the features.
    static Line* LineOf(ObjectPoint* a, ObjectPoint* b) {
        auto* line = new Line(nullptr, 0);
        line->AddObjectPoint(a);
        line->AddObjectPoint(b);
        return line;
    }
};

// The first photograph alone holds the points of a line and of a surface;
// a line between points of both photographs stays.
TEST_F(PhotographImport, RemovingAPhotographTakesTheFeaturesThatStoodOnlyOnIt) {
    XqView& v = Make();
    v.Frame()->resize(1000, 700);
    v.Frame()->show();
    Project* project = NewProjectWithCamera();
    Photograph* photos[2];
    for (int i = 0; i < 2; ++i) {
        const auto image = dir / ("p" + std::to_string(i) + ".bmp");
        // The fill byte is 60 for the first image and 120 for the second, so the two differ.
        apptest::WriteBmp(image, 160, 120, static_cast<unsigned char>(60 + 60 * i));
        photos[i] = new Photograph(image.c_str());
        project->GetPhotoCollection()->AddPhotograph(photos[i]);
        photos[i]->SetCamera(static_cast<Camera*>(project->GetCameras()->idAt(0)), 0);
    }
    VOrdCollect corners;
    for (int i = 0; i < 3; ++i) corners.add(MarkedOn(project, {photos[0]}));
    ObjectPoint* a = MarkedOn(project, {photos[0], photos[1]});
    ObjectPoint* b = MarkedOn(project, {photos[0], photos[1]});
    // Both ends are among the three corners, which are marked on the first photograph only.
    project->GetFeatures()->add(LineOf(static_cast<ObjectPoint*>(corners.idAt(0)),
                                       static_cast<ObjectPoint*>(corners.idAt(1))));
    project->GetFeatures()->add(new SurfaceElement(&corners, photos[0]));
    Line* kept = LineOf(a, b);
    project->GetFeatures()->add(kept);
    // The setup is committed so that it does not count among the pending changes checked at the
    // end.
    v.SetProject(project);
    v.CommitChanges();
    ASSERT_EQ(project->GetFeatures()->count(), 3);

    // The first tile of the project's strip, Remove, OK; yes to removing a
    // marked photograph.
    Boxes().answerString(ids::kRemoveMarkedPhoto, win32::IDYES);
    User().onDialog("ChoosePhotos", RemoveTheFirstProjectPhotograph);
    Fire(ids::kCmdPhotographImport);
    t::drain();
    // Proves that the dialog did open and its handler ran, so the checks below judge a real
    // removal.
    EXPECT_EQ(User().pendingHandlers(), 0);
    ASSERT_EQ(BoxCount(ids::kRemoveMarkedPhoto), 1);
    for (const auto& box : Boxes().shown())
        if (box.request.stringId == ids::kRemoveMarkedPhoto) {
            // The message counts from 1, so index 0 is "photograph 1 ". The trailing space keeps a
            // number such as 10 from matching.
            EXPECT_NE(box.request.text.find("photograph 1 "), std::string::npos);
            EXPECT_EQ(box.request.caption, v.GetAppTitle());
        }
    ASSERT_EQ(project->GetPhotoCollection()->GetPhotographs()->count(), 1);
    EXPECT_EQ(project->GetPhotoCollection()->GetPhotographs()->idAt(0), photos[1]);
    // Of the three features, the line and the surface on the corners are gone.
    ASSERT_EQ(project->GetFeatures()->count(), 1);
    EXPECT_EQ(project->GetFeatures()->idAt(0), kept);
    // The import is committed: there is nothing to undo.
    EXPECT_EQ(v.GetChangeAgent()->PendingCount(), 0);
    EXPECT_FALSE(Enabled(ids::kCmdUndo));
    // Committing empties the list of changes to undo but leaves the project unsaved.
    EXPECT_TRUE(v.IsModified());
}

// An open 3D viewer shows the stations of both photographs; removing one
// photograph takes its station's symbol out of the viewer at once.
TEST_F(PhotographImport, RemovingAPhotographTakesItsStationOutOfTheOpen3DViewer) {
    testsupport::ScopedEnvironment symbols("VANTREL_DATA_PATH", VANTREL_VIEWER_DATA);
    XqView& v = Make();
    v.Frame()->resize(1000, 700);
    v.Frame()->show();
    Project* project = ProjectWithPoints(4);
    auto* camera = static_cast<Camera*>(project->GetCameras()->idAt(0));
    Photograph* photos[2];
    CameraStation* stations[2];
    for (int i = 0; i < 2; ++i) {
        const auto image = dir / ("s" + std::to_string(i) + ".bmp");
        apptest::WriteBmp(image, 160, 120, static_cast<unsigned char>(60 + 60 * i));
        photos[i] = new Photograph(image.c_str());
        project->GetPhotoCollection()->AddPhotograph(photos[i]);
        photos[i]->SetCamera(camera, 0);
        stations[i] = project->GetCameraLayout()->NewStation(camera);
        // The stations stand apart at x = 0 and x = 2, both aimed at the same target.
        stations[i]->SetPositionAndTarget(
            Point3DRandom(RandomVariable(2.0 * i), RandomVariable(-3), RandomVariable(1)),
            Point3DDouble(1.5, 3, 1));
        // Photograph and station are linked from both sides, each by its own call.
        photos[i]->SetCameraStation(stations[i], 0);
        stations[i]->SetPhotograph(photos[i]);
        stations[i]->SetOriented(1);
    }
    v.SetProject(project);
    v.CommitChanges();
    User().onDialog("PROJECTVIEWEROPTIONS", [](t::DialogDriver& d) {
        d.check(121, true);  // Camera Stations
        d.press(301);
    });
    Fire(ids::kCmdOpen3DViewer);
    t::drain();
    MdiProjectView* window = nullptr;
    for (VMdiView* child : v.Frame()->mdiChildren())
        if (auto* w = dynamic_cast<MdiProjectView*>(child)) window = w;
    ASSERT_TRUE(window && window->GetViewer());
    // Held by reference, so the counts after the import read the live scene.
    XSceneMaker& shown = window->GetViewer()->Maker();
    EXPECT_EQ(shown.cameras.count(), 2);
    t::drain();
    t::saveWindowPng(v.Frame(), "photograph_import_viewer_two_stations");
    // Compared again after the import: an equal count shows that the symbol was taken out of the
    // existing scene without a rebuild.
    const int rebuilds = window->GetViewer()->RebuildCount();

    Boxes().answerString(ids::kRemoveMarkedPhoto, win32::IDYES);
    User().onDialog("ChoosePhotos", RemoveTheFirstProjectPhotograph);
    Fire(ids::kCmdPhotographImport);
    t::drain();
    EXPECT_EQ(User().pendingHandlers(), 0);
    ASSERT_EQ(project->GetPhotoCollection()->GetPhotographs()->count(), 1);
    EXPECT_EQ(shown.cameras.count(), 1);
    EXPECT_FALSE(shown.cameras.getValueAtKey(stations[0]));
    EXPECT_TRUE(shown.cameras.getValueAtKey(stations[1]));
    EXPECT_EQ(window->GetViewer()->RebuildCount(), rebuilds);
    t::drain();
    t::saveWindowPng(v.Frame(), "photograph_import_viewer_one_station");
    // A rebuild shows the same.
    window->GetViewer()->RebuildScene();
    // A scene made anew from the project must agree with the one that was changed in place.
    EXPECT_EQ(shown.cameras.count(), 1);
    EXPECT_TRUE(shown.cameras.getValueAtKey(stations[1]));
    // The remembered options are reached without a viewer and outlast this one, so they are put
    // back to their defaults for later tests.
    ProjectViewer::RememberedOptions() = ProjectViewer::Options();
}

}  // namespace
