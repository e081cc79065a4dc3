// The main view's operations that no command reaches: the description
// preview of camera-layout files; the product box nothing opens.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/vantrel_apex_dlg.h"
#include "marking/mdi_photo_view.h"
#include "marking/photo_view.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "planning/layout_render_store.h"
#include "planning/planning_view.h"
#include "numerics/point_3d_random.h"
#include "platform/testing/pdf_pages.h"
#include "platform/testsupport/scoped_environment.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_printer.h"
#include "platform/testing/scripted_user.h"
#include "model/project_test_support.h"
#include "platform/views/v_archiver.h"
#include "resources/resource_ids.h"

namespace {

// A camera-layout file with a description; a newer one carries the
// version 1.5 in place of the 1.4 written today.
void WriteLayout(const std::filesystem::path& path, bool newer) {
    {
        // The inner block closes the archive and ends both objects before the file is read back
        // below.
        CameraLayout layout;
        *layout.GetDescription() = "Twelve stations round the gate";
        VArchiver archive(path.c_str(), 0);
        ASSERT_TRUE(archive.open(VArchiver::kCreate));
        archive.putObject(&layout);
        archive.close();
    }
    if (!newer) return;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The version is found by its bytes as a double in memory, which takes the archive to store it
    // in that same form.
    const double today = 1.4, later = 1.5;
    const std::string from(reinterpret_cast<const char*>(&today), 8),
        to(reinterpret_cast<const char*>(&later), 8);
    const std::size_t at = bytes.find(from);
    // A fatal assertion returns from this helper alone; the calling test goes on.
    ASSERT_NE(at, std::string::npos);
    // Eight bytes replace eight, so everything after the version stays at its place in the file.
    bytes.replace(at, 8, to);
    project_test::WriteFile(path, bytes);
}

using LayoutOperations = apptest::AppTest;

TEST_F(LayoutOperations, PreviewReadsTheDescriptionAndReportsANewerVersion) {
    WriteLayout(dir / "gate.lay", false);
    WriteLayout(dir / "newer.lay", true);
    project_test::WriteFile(dir / "junk.lay", "not an archive");
    std::string text;
    EXPECT_EQ(XqView::ReadLayoutDescription((dir / "gate.lay").c_str(), text), 1);
    EXPECT_EQ(text, "Twelve stations round the gate");
    // Each of these gives 0 and leaves the text empty, whether the file is too new, no archive or
    // not there.
    for (const char* other : {"newer.lay", "junk.lay", "missing.lay"}) {
        text.clear();
        EXPECT_EQ(XqView::ReadLayoutDescription((dir / other).c_str(), text), 0) << other;
        EXPECT_EQ(text, "") << other;
    }
    // Counted over all four reads: a junk or missing file fails without the version message.
    EXPECT_EQ(user->boxes().countString(ids::kVersionMismatch), 1);
}

}  // namespace

namespace {

TEST_F(LayoutOperations, ProductBoxShowsItsTemplateAndOkEndsIt) {
    VWindow parent(VFrame(0, 0, 640, 480), nullptr);
    // The answer has to be scripted first, as constructing the box below already runs the dialog;
    // no separate call shows it.
    user->onDialog("VantrelApex", [](vantrel::testing::DialogDriver& d) {
        EXPECT_EQ(d.text(1), "Vantrel Apex");
        d.screenshot("vantrel_apex");
        d.press(101);
    });
    VantrelApexDlg box(&parent);
    EXPECT_EQ(user->pendingHandlers(), 0);
}

}  // namespace

namespace {

TEST_F(LayoutOperations, PrintLayoutPagesPutsTwoStationsOnAPage) {
    // The variable holds for this test's scope, so the planning code finds its data there.
    testsupport::ScopedEnvironment data("VANTREL_DATA_PATH", VANTREL_PLANNING_DATA);
    XqView& main = Make();
    Project* project = NewProjectWithCamera();
    main.SetProject(project);
    CameraLayout* layout = project->GetCameraLayout();
    const std::string pdf = (dir / "layout.pdf").string();
    {
        // Without stations nothing is printed.
        VPrinter printer("empty");
        printer.setOutputFile(pdf);
        main.PrintLayoutPages(printer);
        EXPECT_EQ(printer.pageCount(), 0);
    }
    // A print without pages must not leave an empty file behind either.
    EXPECT_FALSE(std::filesystem::exists(pdf));
    for (int i = 0; i < 5; ++i) {
        CameraStation* s = layout->NewStation(project->GetDefaultCamera());
        // The stations stand at x = 10, 20 up to 50 and all look at the origin.
        s->SetPositionAndTarget(Point3DRandom(10.0 * (i + 1), -20.0, 5.0), Point3DDouble(0, 0, 0));
    }
    VPrinter printer("five");
    printer.setOutputFile(pdf);
    main.PrintLayoutPages(printer);
    // Five stations at two to a page fill two pages and leave one station for a third.
    EXPECT_EQ(printer.pageCount(), 3);
    // The file itself is read back as well, so the count does not rest on the printer's own word.
    EXPECT_EQ(vantrel::testing::pdfPagesAsPng(pdf, 20).size(), 3u);
}

}  // namespace

namespace {

// Two stations with photographs of their own, and one photograph of the
// first station without a camera; the planning window is the active child.
TEST_F(LayoutOperations, OpenStationPhotosOpensThePhotographsOfTheSelectedStations) {
    testsupport::ScopedEnvironment data("VANTREL_DATA_PATH", VANTREL_PLANNING_DATA);
    XqView& main = Make();
    main.Frame()->resize(1000, 700);
    main.Frame()->show();
    Project* project = NewProjectWithCamera();
    main.SetProject(project);
    auto* camera = static_cast<Camera*>(project->GetCameras()->idAt(0));
    CameraLayout* layout = project->GetCameraLayout();
    CameraStation* first = layout->NewStation(camera);
    CameraStation* second = layout->NewStation(camera);
    first->SetPositionAndTarget(Point3DRandom(10, -20, 5), Point3DDouble(0, 0, 0));
    second->SetPositionAndTarget(Point3DRandom(-10, -20, 5), Point3DDouble(0, 0, 0));
    std::vector<Photograph*> photos;
    // Photographs 0 and 2 go to the first station with a camera and 1 to the second. Number 3
    // names the first station but gets no camera and is not handed to the station.
    for (int i = 0; i < 4; ++i) {
        const std::filesystem::path image = dir / ("s" + std::to_string(i) + ".bmp");
        // Each image has its own grey: 40, 90, 140 and 190.
        apptest::WriteBmp(image, 80, 60, static_cast<unsigned char>(40 + 50 * i));
        auto* photo = new Photograph(image.c_str());
        project->GetPhotoCollection()->AddPhotograph(photo);
        if (i != 3) photo->SetCamera(camera, 0);
        CameraStation* station = i == 1 ? second : first;
        photo->SetCameraStation(station, 0);
        if (i != 3) station->SetPhotograph(photo);
        photos.push_back(photo);
    }
    main.CommitChanges();
    // Lists the photographs of the open photo windows in the order of the frame's children; other
    // kinds of child are passed over.
    auto openPhotos = [&main] {
        std::vector<Photograph*> open;
        for (VMdiView* child : main.Frame()->mdiChildren())
            if (auto* w = dynamic_cast<MdiPhotoView*>(child))
                open.push_back(w->GetPhotoView()->GetPhotograph());
        return open;
    };

    // Without a planning window active nothing opens.
    main.OpenStationPhotos();
    EXPECT_TRUE(openPhotos().empty());

    auto* planner = new PlanningView(main.Frame(), project->GetChangeAgent(), project);
    planner->show();
    // The command goes by the active child, so the planner must be in front before it is called
    // again.
    main.Frame()->activate(planner);
    vantrel::testing::drain();
    // The selection lives in the planner's render store, and just the first station is put in it.
    planner->GetRenderStore()->SelectStation(first);
    main.OpenStationPhotos();
    // Photograph 1 stays closed because its station is not selected, and 3 because it has no
    // camera. Comparing vectors also checks the order of opening.
    EXPECT_EQ(openPhotos(), (std::vector<Photograph*>{photos[0], photos[2]}));
}

}  // namespace
