#pragma once

// A BAL problem (bundle adjustment in the large, text format) as a project:
// each camera becomes a photograph with a camera of its own (0.01 mm
// pixels, principal point in the image centre, the radial terms turned
// into the program's form to first order) and an oriented camera station,
// each observation a mark of one pixel standard deviation. Tests and
// benchmarks only; those that define VANTREL_TESTDATA as processing's test
// data also find the Ladybug problem there.

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "numerics/vector_random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace bal_project {

constexpr double kPixel = 0.01;  // mm

struct Observation {
    int camera, point;
    double x, y;
};

// Rows of the world-to-camera rotation of an angle-axis vector.
inline void Rodrigues(const double w[3], double m[3][3]) {
    const double theta = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const double k[3] = {theta > 0 ? w[0] / theta : 0, theta > 0 ? w[1] / theta : 0,
                         theta > 0 ? w[2] / theta : 0};
    const double c = std::cos(theta), s = std::sin(theta), v = 1 - c;
    m[0][0] = c + k[0] * k[0] * v;
    m[0][1] = k[0] * k[1] * v - k[2] * s;
    m[0][2] = k[0] * k[2] * v + k[1] * s;
    m[1][0] = k[1] * k[0] * v + k[2] * s;
    m[1][1] = c + k[1] * k[1] * v;
    m[1][2] = k[1] * k[2] * v - k[0] * s;
    m[2][0] = k[2] * k[0] * v - k[1] * s;
    m[2][1] = k[2] * k[1] * v + k[0] * s;
    m[2][2] = c + k[2] * k[2] * v;
}

// The project, or null when the file cannot be read.
inline std::unique_ptr<Project> Load(const std::string& path) {
    std::ifstream in(path);
    int cameras = 0, points = 0, observations = 0;
    if (!(in >> cameras >> points >> observations)) return nullptr;
    std::vector<Observation> obs(observations);
    for (Observation& o : obs) in >> o.camera >> o.point >> o.x >> o.y;
    std::vector<std::array<double, 9>> cams(cameras);
    for (auto& c : cams)
        for (double& v : c) in >> v;
    std::vector<std::array<double, 3>> xyz(points);
    for (auto& p : xyz)
        for (double& v : p) in >> v;
    if (!in) return nullptr;

    // One image size for all: twice the largest offset from the centre.
    double reach = 1.0;
    for (const Observation& o : obs) reach = std::max({reach, std::fabs(o.x), std::fabs(o.y)});
    const int size = 2 * static_cast<int>(std::ceil(reach)) + 2;
    const double format = size * kPixel;

    auto project = std::make_unique<Project>();
    std::vector<Photograph*> photos;
    std::vector<std::array<double, 3>> centres;
    for (int k = 0; k < cameras; ++k) {
        const auto& c = cams[k];
        double m[3][3];
        Rodrigues(c.data(), m);
        const double f = c[6] * kPixel;
        auto* camera = new Camera;
        camera->SetFocalLength(RandomVariable(f, 0.0), 1);
        camera->SetPrincipalPoint(
            Point2DRandom(RandomVariable(format / 2), RandomVariable(format / 2)), 1);
        camera->SetFormatSize(Point2DRandom(RandomVariable(format), RandomVariable(format)), 1);
        VectorRandom lens(4);
        // The program corrects marked positions, BAL distorts ideal ones.
        lens(1) = RandomVariable(-c[7] / (f * f));
        lens(2) = RandomVariable(-c[8] / (f * f * f * f));
        lens(3) = RandomVariable(0.0);
        lens(4) = RandomVariable(0.0);
        camera->SetLensDistortion(lens, 1);
        camera->SetPixelAspect(RandomVariable(1.0, 0.0, 1));
        if (k == 0)
            project->SetDefaultCamera(camera);
        else
            project->AddProjectCamera(camera);
        auto* photo = new Photograph;
        photo->SetImageSize(size, size);
        photo->SetCamera(camera, 0);
        project->GetPhotoCollection()->AddPhotograph(photo);
        auto* station = new CameraStation;
        station->SetCamera(camera);
        std::array<double, 3> centre{};
        for (int i = 0; i < 3; ++i) centre[i] = -(m[0][i] * c[3] + m[1][i] * c[4] + m[2][i] * c[5]);
        station->SetPosition(Point3DRandom(RandomVariable(centre[0]), RandomVariable(centre[1]),
                                           RandomVariable(centre[2])),
                             0);
        // The rows of M are the camera axes, as in the program's stations.
        station->SetAngles(Point3DRandom(RandomVariable(std::atan2(-m[2][1], m[2][2])),
                                         RandomVariable(std::asin(std::clamp(m[2][0], -1.0, 1.0))),
                                         RandomVariable(std::atan2(-m[1][0], m[0][0]))));
        project->GetCameraLayout()->AddStation(station);
        station->SetPhotograph(photo);
        photo->SetCameraStation(station, 1);
        station->SetOriented(1);
        photos.push_back(photo);
        centres.push_back(centre);
    }
    std::vector<ObjectPoint*> objectPoints;
    for (int i = 0; i < points; ++i) {
        auto* p = new ObjectPoint(project->GetObjectPoints(), i + 1, nullptr);
        project->GetObjectPoints()->add(p);
        p->SetApproximation(Point3DRandom(RandomVariable(xyz[i][0]), RandomVariable(xyz[i][1]),
                                          RandomVariable(xyz[i][2])));
        p->SetState(2);
        objectPoints.push_back(p);
    }
    project->SetLastPointId(points);
    for (const Observation& o : obs) {
        auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(o.x + size / 2.0, 1.0),
                                                   RandomVariable(size / 2.0 - o.y, 1.0)),
                                     nullptr, MarkedPoint::NormalMark);
        photos[o.camera]->AddMarkedPoint(mark);
        mark->SetObjectPoint(objectPoints[o.point]);
    }
    // The size: the spread of the stations round their centre.
    std::array<double, 3> mean{};
    for (const auto& c : centres)
        for (int i = 0; i < 3; ++i) mean[i] += c[i] / cameras;
    double spread = 0.0;
    for (const auto& c : centres)
        spread = std::max(spread, std::sqrt((c[0] - mean[0]) * (c[0] - mean[0]) +
                                            (c[1] - mean[1]) * (c[1] - mean[1]) +
                                            (c[2] - mean[2]) * (c[2] - mean[2])));
    project->SetApproximateSize(std::max(1.0, 2 * spread));
    return project;
}

#ifdef VANTREL_TESTDATA
// The Ladybug problem of processing's test data: 49 photographs, 7776 points
// and 31843 marks in full, or shrunk to 1800 points and 10863 marks.
inline std::string LadybugPath(bool full = true) {
    return std::string(VANTREL_TESTDATA) +
           (full ? "/bal/problem-49-7776-pre.txt"
                 : "/bal/bal-ladybug-problem-49-7776-pre-shrink-1800.txt");
}

inline std::unique_ptr<Project> LoadLadybug() {
    return Load(LadybugPath());
}
#endif

}  // namespace bal_project
