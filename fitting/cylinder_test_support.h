#pragma once

// A synthetic cylinder seen by oriented photographs, for the cylinder
// tests: exact silhouette edge marks computed from the true axis and radius.

#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "numerics/matrix_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <memory>
#include <vector>

namespace cyltest {

inline Point3DDouble P(const Eigen::Vector3d& v) {
    return Point3DDouble(v.x(), v.y(), v.z());
}
inline Eigen::Vector3d E(const Point3DDouble& p) {
    return {p.x(), p.y(), p.z()};
}

struct Truth {
    Eigen::Vector3d point{0.2, -0.1, 0.3};
    Eigen::Vector3d axis = Eigen::Vector3d(0.3, 0.2, 1.0).normalized();
    double radius = 0.3;
};

// Photographs of one camera (50 mm, 35 x 24 mm, 3500 x 2400 pixels), each
// with an oriented station looking at the cylinder's middle. The scene owns
// them; the photographs own their marks.
class Scene {
  public:
    explicit Scene(Truth truth = Truth()) : truth(truth) {}
    ~Scene() {
        photos.clear();
        stations.clear();
    }

    // The stations the tests photograph the cylinder from, in order.
    static inline const Eigen::Vector3d kStations[3] = {
        {6.0, 0.5, 1.0}, {-2.0, 5.5, 0.5}, {-4.5, -4.0, 2.0}};

    // Photographs from the first n of kStations.
    std::vector<Photograph*> AddPhotos(int n) {
        std::vector<Photograph*> out;
        for (int i = 0; i < n; ++i) out.push_back(AddPhoto(kStations[i]));
        return out;
    }

    Photograph* AddPhoto(const Eigen::Vector3d& position) {
        auto station = std::make_unique<CameraStation>();
        station->SetPositionAndTarget(
            Point3DRandom(RandomVariable(position.x()), RandomVariable(position.y()),
                          RandomVariable(position.z())),
            P(truth.point));
        station->SetOriented(1);
        auto photo = std::make_unique<Photograph>();
        photo->SetCamera(&camera, 0);
        photo->SetImageSize(3500, 2400);
        photo->SetCameraStation(station.get(), 0);
        station->SetPhotograph(photo.get());
        stations.push_back(std::move(station));
        photos.push_back(std::move(photo));
        return photos.back().get();
    }

    // The pixel position of an object point on a photograph.
    Point2DRandom Pixel(Photograph* photo, const Eigen::Vector3d& X) {
        CameraStation* s = photo->GetCameraStation();
        const MatrixDouble& R = s->GetRotationMatrix();
        const Eigen::Vector3d d =
            X - E(Point3DDouble(s->GetPosition().x().Value(), s->GetPosition().y().Value(),
                                s->GetPosition().z().Value()));
        double c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = R(i + 1, 1) * d(0) + R(i + 1, 2) * d(1) + R(i + 1, 3) * d(2);
        const double f = 0.05;
        Point2DRandom p(RandomVariable(-f * c[0] / c[2] * 1000.0),
                        RandomVariable(-f * c[1] / c[2] * 1000.0));
        EXPECT_EQ(photo->ImageToPhotoByFormat(p), 1);
        return p;
    }

    // The two silhouette generators seen from the photograph's station:
    // their foot points on the cylinder's cross-section through the axis
    // point (edge 0 and edge 1).
    void Generators(Photograph* photo, Eigen::Vector3d feet[2], const Truth& t) {
        const Point3DRandom sp = photo->GetCameraStation()->GetPosition();
        const Eigen::Vector3d S(sp.x().Value(), sp.y().Value(), sp.z().Value());
        Eigen::Vector3d h = S - t.point;
        h -= h.dot(t.axis) * t.axis;
        const double D = h.norm();
        const Eigen::Vector3d s = h / D, w = t.axis.cross(s);
        const double a = std::acos(t.radius / D);
        feet[0] = t.point + t.radius * (std::cos(a) * s + std::sin(a) * w);
        feet[1] = t.point + t.radius * (std::cos(a) * s - std::sin(a) * w);
    }

    // A new mark on the photograph with exact edge points at the axis
    // parameters lo and hi (slots 0 and 1 on one edge, 2 and 3 on the
    // other), given to the cylinder before its points as the point manager
    // does.
    CylinderMark* Mark(Photograph* photo, Cylinder* cylinder, double lo = -0.5, double hi = 0.5) {
        auto* mark = new CylinderMark;
        photo->AddCylinderMark(mark);
        if (cylinder) mark->SetCylinder(cylinder);
        Eigen::Vector3d feet[2];
        Generators(photo, feet, truth);
        const double at[4] = {lo, hi, lo, hi};
        for (int slot = 0; slot < 4; ++slot) {
            const Eigen::Vector3d X = feet[slot / 2] + at[slot] * truth.axis;
            mark->SetPoint(slot, new CylinderPoint(Pixel(photo, X), nullptr));
        }
        return mark;
    }

    Truth truth;
    Camera camera;
    std::vector<std::unique_ptr<CameraStation>> stations;
    std::vector<std::unique_ptr<Photograph>> photos;
};

// The angle between the fitted axis and the true one, either sense.
inline double AxisAngle(const Point3DDouble ends[2], const Eigen::Vector3d& axis) {
    const Eigen::Vector3d d = (E(ends[1]) - E(ends[0])).normalized();
    return std::acos(std::min(1.0, std::fabs(d.dot(axis))));
}

// The distance of a point from the fitted axis line.
inline double DistanceFromAxis(const Point3DDouble ends[2], const Eigen::Vector3d& X) {
    const Eigen::Vector3d d = (E(ends[1]) - E(ends[0])).normalized();
    const Eigen::Vector3d h = X - E(ends[0]);
    return (h - h.dot(d) * d).norm();
}

}  // namespace cyltest
