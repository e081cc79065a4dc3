/*
 * Exercises BundleStore end to end: a small project is built in memory, written to a text file in
 * a temporary folder, and the file is read back as raw bytes. The shared fixture mixes quantities
 * with a variance, without one and held fixed, and leaves gaps in the stations and marks, so that
 * one file covers many of the writer's cases. The tests then compare the bytes with a golden file,
 * look for fragments of the text, or make the write fail. Changing a value in the fixture
 * therefore changes what the golden file must contain.
 */
#include "processing/bundle_store.h"

#include "features/feature_collection.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "model/safe_save.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "numerics/vector_random.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps the \r\n line ends as written, which the comparisons depend on. A file that
// cannot be opened reads as an empty string, so a missing golden file shows up as a mismatch and
// not as an error of its own.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The second argument of a RandomVariable is its variance and the third holds it fixed. The file
// shows standard deviations, so a focal variance of 0.0001 becomes 0.01, or -0.01 when fixedFocal
// is 1.
Camera* MakeCamera(double focal, int fixedFocal) {
    auto* camera = new Camera;
    RandomVariable f(focal, 0.0001, fixedFocal);  // 0.01 mm
    camera->SetFocalLength(f, 1);
    camera->SetPrincipalPoint(Point2DRandom(RandomVariable(18.0, 0.0004), RandomVariable(12.0)), 1);
    camera->SetFormatSize(Point2DRandom(RandomVariable(36.0, 0.000025), RandomVariable(24.0)), 1);
    VectorRandom k(4);
    k(1) = RandomVariable(2.5e-5, 1e-8);
    k(2) = RandomVariable(-3.0e-9);
    k(3) = RandomVariable(1.0e-5);
    k(4) = RandomVariable(-2.0e-5, 1e-10, 1);
    camera->SetLensDistortion(k, 1);
    return camera;
}

// Three photographs, the second without a camera station; points 1
// (control), 2 and 3, a line from 1 to 2.
std::unique_ptr<Project> TwoStationProject(bool processed) {
    auto project = std::make_unique<Project>();
    project->SetDescription("Pump housing");
    Camera* camera = MakeCamera(50.0, 1);
    project->SetDefaultCamera(camera);
    ObjectPoint* points[3];
    for (int i = 0; i < 3; ++i) {
        points[i] = new ObjectPoint(project->GetObjectPoints(), i + 1, nullptr);
        project->GetObjectPoints()->add(points[i]);
    }
    points[0]->SetControl(1, nullptr);
    // One point covers three cases: x fixed with deviation 0.001, y without a variance, z free
    // with deviation 0.002.
    points[0]->SetApproximation(Point3DRandom(RandomVariable(1.0, 1e-6, 1), RandomVariable(2.0),
                                              RandomVariable(3.0, 4e-6)));
    points[1]->SetApproximation(
        Point3DRandom(RandomVariable(-0.5, 0.01), RandomVariable(0.25, 0.04), RandomVariable(1.5)));
    for (int i = 0; i < 3; ++i) {
        auto* photo = new Photograph;
        photo->SetImageSize(3600, 2400);
        photo->SetFileName(("/photos/img" + std::to_string(i + 1) + ".jpg").c_str());
        photo->SetCamera(camera, 0);
        project->GetPhotoCollection()->AddPhotograph(photo);
        // The second photograph still gets a camera and marks, so only the lack of a station sets
        // it apart.
        if (i != 1) {
            auto* station = new CameraStation;
            station->SetCamera(camera);
            station->SetPosition(Point3DRandom(RandomVariable(10.0 * i, 0.25), RandomVariable(-5.0),
                                               RandomVariable(1.25, 0.0, 1)),
                                 0);
            station->SetAngles(Point3DRandom(RandomVariable(0.1, 0.0001), RandomVariable(-0.2),
                                             RandomVariable(1.5)));
            project->GetCameraLayout()->AddStation(station);
            station->SetPhotograph(photo);
            photo->SetCameraStation(station, 1);
        }
        for (int k = 0; k < 3; ++k) {
            // The third photograph does not see point 2, so the photographs carry 3, 3 and 2
            // marks.
            if (i == 2 && k == 1) continue;
            // Each mark has its own x, which shows a mix-up of photographs or points: point 3 on
            // the third photograph lies at 302, 151.5.
            auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(100.0 * (k + 1) + i, 0.25),
                                                       RandomVariable(50.5 * (k + 1), 1.0)),
                                         nullptr, MarkedPoint::NormalMark);
            photo->AddMarkedPoint(mark);
            mark->SetObjectPoint(points[k]);
        }
    }
    auto* line = new Line(nullptr, Line::kMarked);
    line->AddObjectPoint(points[0]);
    line->AddObjectPoint(points[1]);
    project->GetFeatures()->add(line);
    // Marks and stations that change reset a point's solution: it comes last.
    project->SetProcessed(processed ? 1 : 0, 0);
    // Only point 2 is marked processed, so the file holds points in both states.
    if (processed) points[1]->SetProcessed(1);
    return project;
}

TEST(BundleStore, WritesTheSolutionInTheLayoutOfTheGoldenFile) {
    testsupport::TempFolder dir;
    const std::string path = dir.path() + "/solution.txt";
    std::unique_ptr<Project> project = TwoStationProject(true);
    BundleStore store(project.get(), path.c_str());
    ASSERT_EQ(1, store.Write());
    const std::string golden = Read(std::string(VANTREL_TESTDATA) + "/bundle_solution.txt");
    EXPECT_EQ(golden, Read(path));
}

TEST(BundleStore, AnUnprocessedProjectWithoutCameraBeginsWithTheBareDescription) {
    testsupport::TempFolder dir;
    const std::string path = dir.path() + "/solution.txt";
    std::unique_ptr<Project> project = TwoStationProject(false);
    project->SetDefaultCamera(nullptr);
    ASSERT_EQ(1, BundleStore(project.get(), path.c_str()).Write());
    const std::string text = Read(path);
    // Position 0 means nothing precedes the description and the line ends right after it.
    EXPECT_EQ(0u, text.find("Pump housing\r\n"));
    EXPECT_NE(std::string::npos,
              text.find(" 0.0000  0.0000  0.0000 0.00000 0.00000 0.0000000000e+00"));
}

TEST(BundleStore, AFailedWriteLeavesThePreviousFile) {
    testsupport::TempFolder dir;
    const std::string path = dir.path() + "/solution.txt";
    { std::ofstream(path) << "previous"; }
    std::unique_ptr<Project> project = TwoStationProject(true);
    SafeSave::InjectFailure(SafeSave::kWrite);
    // EXPECT rather than ASSERT: the test must go on to the reset below, or the injected failure
    // would stay set for later saves.
    EXPECT_EQ(0, BundleStore(project.get(), path.c_str()).Write());
    SafeSave::InjectFailure(SafeSave::kNone);
    EXPECT_EQ("previous", Read(path));
    // A single entry in the folder shows that the temporary file is gone too.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()), {}));

    const std::string missing = dir.path() + "/no/such/folder/solution.txt";
    EXPECT_THROW(BundleStore(project.get(), missing.c_str()).Write(), CFileException);
}

}  // namespace
