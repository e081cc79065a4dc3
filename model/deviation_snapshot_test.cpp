/*
 * Checks that a snapshot brings a project back to its earlier state, byte for byte. The fixture
 * builds a small project with two cameras, two photographs with stations and three object points,
 * and Set gives all of them deviations derived from one scale. The test takes the snapshot at one
 * scale, loads another with fixed flags, restores, and compares the written project with the bytes
 * from before.
 */
#include "model/deviation_snapshot.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "model/project_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives the three coordinates different deviations, so that a mix-up of coordinates would show:
// Deviations(0.5, 0) has 0.5, 1.0 and 1.5. Only the second coordinate carries the fixed flag.
Point3DRandom Deviations(double first, int fixedSecond) {
    Point3DRandom p;
    for (int i = 1; i <= 3; ++i) p(i).setStdDev(first * i);
    p(2).fixed() = fixedSecond;
    return p;
}

// Every kind of deviation a processing run loads, set apart from the
// defaults: the default camera and a second one of a station, the stations,
// the marks and the points, a control point among them.
struct Fixture {
    Project project;
    std::vector<Photograph*> photos;
    std::vector<ObjectPoint*> points;

    Fixture() {
        auto* shared = new Camera();
        project.SetDefaultCamera(shared);
        auto* own = new Camera();
        project.AddCamera(own);
        for (int i = 0; i < 2; ++i) {
            // Photograph 0 gets the default camera, photograph 1 the added one, so both ways to
            // reach a camera are covered.
            Camera* camera = i ? own : shared;
            auto* photo = new Photograph("/no/such/photo.tif");
            project.GetPhotoCollection()->AddPhotograph(photo);
            photo->SetCamera(camera, 0);
            CameraStation* station = project.GetCameraLayout()->NewStation(camera);
            station->SetPhotograph(photo);
            photo->SetCameraStation(station, 0);
            photos.push_back(photo);
        }
        // Each of the three points is marked on both photographs, which makes six marks, at x 0,
        // 10 and 20.
        for (int k = 0; k < 3; ++k) {
            auto* point =
                new ObjectPoint(project.GetObjectPoints(), project.NextPointId(), nullptr);
            project.GetObjectPoints()->add(point);
            points.push_back(point);
            for (Photograph* photo : photos) {
                auto* mark =
                    new MarkedPoint(Point2DRandom(RandomVariable(10.0 * k), RandomVariable(5.0)),
                                    nullptr, MarkedPoint::NormalMark);
                photo->AddMarkedPoint(mark);
                mark->SetObjectPoint(point);
            }
        }
        // The starting state: scale 0.5 with no fixed flags. The test later moves to scale 3 with
        // them.
        Set(0.5, 0);
    }

    // Deviations that depend on `scale`, with fixed flags where `fixed`.
    void Set(double scale, int fixed) {
        // The camera and point setters get the flag as a negative deviation: the third camera
        // value is 0.15 at scale 0.5 and -0.9 at scale 3 with fixed set.
        const double sign = fixed ? -1.0 : 1.0;
        project.GetDefaultCamera()->SetAprioriDeviations(
            0.1 * scale, 0.2 * scale, sign * 0.3 * scale, 0.4 * scale, 0.5 * scale, 0.6 * scale,
            sign * 0.7 * scale, 0.8 * scale, 0.9 * scale, 1.0 * scale);
        photos[1]->GetCameraStation()->GetCamera()->SetAprioriDeviations(
            scale, scale, scale, scale, scale, sign * scale, scale, scale, scale, scale);
        for (Photograph* photo : photos) {
            photo->GetCameraStation()->SetAprioriDeviations(Deviations(scale, fixed),
                                                            Deviations(2 * scale, fixed));
            // Different deviations in x and y keep the two apart: scale 0.5 gives 0.5 and 1.5, so
            // variances of 0.25 and 2.25.
            Point2DRandom markDev;
            markDev.x().setStdDev(scale);
            markDev.y().setStdDev(3 * scale);
            for (VObject* m : *photo->GetMarkedPoints())
                static_cast<MarkedPoint*>(m)->SetPrecision(markDev);
        }
        for (ObjectPoint* point : points) point->SetPrecision(sign * 4 * scale);
    }
};

TEST(DeviationSnapshot, RestoreGivesBackEveryDeviationAndFixedFlagExactly) {
    Fixture f;
    const std::string before = project_test::WriteBytes(&f.project);
    const DeviationSnapshot snapshot(f.project);
    f.Set(3.0, 1);
    // Without a visible change here, the equality at the end would hold even if Restore did
    // nothing.
    ASSERT_NE(before, project_test::WriteBytes(&f.project));
    snapshot.Restore();
    EXPECT_EQ(before, project_test::WriteBytes(&f.project));
}

}  // namespace
