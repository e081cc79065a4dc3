/*
 * Turns a BundleData scene into a connected Project and can write any project out as raw bytes.
 * MakeProject builds in order of dependence: cameras, then photographs with their stations, then
 * object points, then marks. Its local vectors keep the order of the scene, so the integer indices
 * in stations and marks become pointers by plain subscripting. PhotoAt and PointAt reach the
 * finished objects by index.
 */
#pragma once

// The synthetic scene (synthetic.h) as a project: one camera per scene
// camera, shared by the stations that use it, photographs of 3600 x 2400
// pixels, marks of variance one pixel squared. Tests only.

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "numerics/vector_random.h"
#include "platform/views/v_archiver.h"
#include "processing/bundle_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace project_scene {

constexpr int kImageW = 3600, kImageH = 2400;

// The fixed flag has to travel along because the variance cannot show it: synthetic::Set squares a
// deviation of -0.005 to a variance of 2.5e-5, just as it does for +0.005, and only the flag tells
// the two apart.
inline RandomVariable Var(const BundleQuantity& q) {
    return RandomVariable(q.value, q.variance, q.fixed);
}

inline Camera* MakeCamera(const BundleCamera& c) {
    auto* cam = new Camera;
    cam->SetFocalLength(Var(c.value[kBundleFocal]), 1);
    cam->SetPrincipalPoint(
        Point2DRandom(Var(c.value[kBundlePrincipalX]), Var(c.value[kBundlePrincipalY])), 1);
    cam->SetFormatSize(
        Point2DRandom(Var(c.value[kBundleFormatWidth]), Var(c.value[kBundleFormatHeight])), 1);
    VectorRandom k(4);
    // Reads four consecutive quantities from kBundleK1 on into elements 1 to 4, as VectorRandom is
    // indexed from 1 here. The enumerators must therefore stay adjacent.
    for (int i = 0; i < 4; ++i) k(i + 1) = Var(c.value[kBundleK1 + i]);
    cam->SetLensDistortion(k, 1);
    cam->SetPixelAspect(Var(c.value[kBundleAspect]));
    return cam;
}

// A project holding the synthetic scene: one camera per scene camera
// (shared by the stations that use it), pixel marks of variance 1.
inline std::unique_ptr<Project> MakeProject(const BundleData& d, double size = 10.0) {
    auto project = std::make_unique<Project>();
    project->SetApproximateSize(size);
    std::vector<Camera*> cameras;
    for (const BundleCamera& c : d.cameras) {
        cameras.push_back(MakeCamera(c));
        // The first camera takes the default slot and later ones are added beside it. A synthetic
        // scene without self-calibration has a single camera, so it sets the default alone.
        if (cameras.size() == 1)
            project->SetDefaultCamera(cameras.back());
        else
            project->AddProjectCamera(cameras.back());
    }
    std::vector<Photograph*> photos;
    for (const BundleStation& s : d.stations) {
        // Requires s.camera to be a valid index into d.cameras. Stations with equal indices
        // receive the same pointer, not copies.
        Camera* cam = cameras[s.camera];
        auto* photo = new Photograph;
        photo->SetImageSize(kImageW, kImageH);
        photo->SetCamera(cam, 0);
        project->GetPhotoCollection()->AddPhotograph(photo);
        auto* station = new CameraStation;
        station->SetCamera(cam);
        station->SetPosition(
            Point3DRandom(Var(s.value[kBundleX]), Var(s.value[kBundleY]), Var(s.value[kBundleZ])),
            0);
        station->SetAngles(Point3DRandom(Var(s.value[kBundleOmega]), Var(s.value[kBundlePhi]),
                                         Var(s.value[kBundleKappa])));
        project->GetCameraLayout()->AddStation(station);
        // The link between station and photograph is set from both ends, here and in the next
        // statement.
        station->SetPhotograph(photo);
        photo->SetCameraStation(station, 1);
        photo->SetOrientationState(Photograph::kWellOriented);
        photos.push_back(photo);
    }
    std::vector<ObjectPoint*> points;
    for (std::size_t i = 0; i < d.points.size(); ++i) {
        // Points are numbered from 1, while the marks refer to them from 0: scene point 0 is
        // created with number 1 and stays at points[0].
        auto* op = new ObjectPoint(project->GetObjectPoints(), long(i + 1), nullptr);
        project->GetObjectPoints()->add(op);
        const BundlePoint& p = d.points[i];
        op->SetApproximation(Point3DRandom(Var(p.value[0]), Var(p.value[1]), Var(p.value[2])));
        op->SetState(2);
        points.push_back(op);
    }
    for (const BundleMark& m : d.marks) {
        // Takes a and b as fractions of the image, so a = 0.5 and b = 0.25 land on pixel (1800,
        // 600). Scenes made with the fiducial option hold other units in a and b and do not fit.
        auto* mark = new MarkedPoint(
            Point2DRandom(RandomVariable(m.a * kImageW, 1.0), RandomVariable(m.b * kImageH, 1.0)),
            nullptr, MarkedPoint::NormalMark);
        photos[m.station]->AddMarkedPoint(mark);
        mark->SetObjectPoint(points[m.point]);
    }
    return project;
}

// Takes a round trip through a temporary file named after the process id, so test processes
// running side by side do not share it. Calls within one process reuse the name and must not
// overlap.
inline std::string ArchiveBytes(Project* project) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bundle_test_" + std::to_string(::getpid())))
            .string();
    {
        // The inner block ends the archive's life before the file is opened for reading.
        // EXPECT_TRUE records a failed open but does not stop the function.
        VArchiver archive(path.c_str(), 0);
        EXPECT_TRUE(archive.open(VArchiver::kCreate));
        archive.putObject(project);
        archive.close();
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

inline Photograph* PhotoAt(Project* p, int i) {
    return static_cast<Photograph*>(p->GetPhotoCollection()->GetPhotographs()->idAt(i));
}
inline ObjectPoint* PointAt(Project* p, int i) {
    return static_cast<ObjectPoint*>(p->GetObjectPoints()->idAt(i));
}

}  // namespace project_scene
