#pragma once

// Two views of one scene for the relative orientation's tests: the stations'
// poses, the true relative pose in the orientation's six parameters, the
// photo coordinates of the common marks and OpenCV's pose from the
// essential matrix in the same frames (an independent reference; tests
// only).

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "numerics/matrix_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace two_view {

struct Pose {
    double m[3][3];  // world to camera
    double s[3];     // position
};

inline Pose StationOf(CameraStation* cs) {
    Pose p;
    const MatrixDouble& r = cs->GetRotationMatrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p.m[i][j] = r(i + 1, j + 1);
    const Point3DRandom pos = cs->GetPosition();
    p.s[0] = pos.x().Value();
    p.s[1] = pos.y().Value();
    p.s[2] = pos.z().Value();
    return p;
}

// The second camera relative to the first: M = R2 R1^T and the base
// R1 (S2 - S1) in the first camera's frame.
inline void Relative(const Pose& a, const Pose& b, double M[3][3], double base[3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            M[i][j] = 0;
            for (int k = 0; k < 3; ++k) M[i][j] += b.m[i][k] * a.m[j][k];
        }
    for (int i = 0; i < 3; ++i) {
        base[i] = 0;
        for (int k = 0; k < 3; ++k) base[i] += a.m[i][k] * (b.s[k] - a.s[k]);
    }
}

// The six parameters of a relative pose, the base's largest component held
// at magnitude 1.
inline void Parameters(const double M[3][3], const double base[3], double x[6]) {
    Point3DDouble angles;
    MatrixDouble mm(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mm(i + 1, j + 1) = M[i][j];
    CameraStation::MatrixToAngles(mm, angles);
    const double h = std::max({std::fabs(base[0]), std::fabs(base[1]), std::fabs(base[2])});
    x[0] = angles.x();
    x[1] = angles.y();
    x[2] = angles.z();
    for (int i = 0; i < 3; ++i) x[3 + i] = base[i] / h;
}

inline void TrueParameters(const Pose& a, const Pose& b, double x[6]) {
    double M[3][3], base[3];
    Relative(a, b, M, base);
    Parameters(M, base, x);
}

struct Rays {
    std::vector<cv::Point2d> p1, p2;  // photo coordinates in millimetres
};

inline Rays CommonRays(Photograph* a, Photograph* b) {
    Rays r;
    for (VObject* o : *a->GetMarkedPoints()) {
        auto* m1 = static_cast<MarkedPoint*>(o);
        MarkedPoint* m2 = m1->GetObjectPoint()->GetMarkOn(b);
        if (!m2) continue;
        Point2DRandom i1, i2;
        if (!m1->GetImageCoordinates(i1) || !m2->GetImageCoordinates(i2)) continue;
        r.p1.emplace_back(i1.x().Value(), i1.y().Value());
        r.p2.emplace_back(i2.x().Value(), i2.y().Value());
    }
    return r;
}

// OpenCV's pose from the essential matrix (RANSAC with the given threshold
// on normalised coordinates) and recoverPose, in our frames: with the photo
// coordinates normalised to (x / f, -y / f), M = D R D and the base is
// proportional to -D R^T t, D = diag(1, -1, -1).
inline void OpenCvRelative(const Rays& rays, double f1, double f2, double threshold, double M[3][3],
                           double base[3]) {
    std::vector<cv::Point2d> n1, n2;
    for (std::size_t i = 0; i < rays.p1.size(); ++i) {
        n1.emplace_back(rays.p1[i].x / f1, -rays.p1[i].y / f1);
        n2.emplace_back(rays.p2[i].x / f2, -rays.p2[i].y / f2);
    }
    const cv::Mat K = cv::Mat::eye(3, 3, CV_64F);
    cv::Mat mask;
    cv::Mat E = cv::findEssentialMat(n1, n2, K, cv::RANSAC, 0.999, threshold, mask);
    cv::Mat R, t;
    cv::recoverPose(E.rowRange(0, 3), n1, n2, K, R, t);
    const double D[3] = {1, -1, -1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M[i][j] = D[i] * R.at<double>(i, j) * D[j];
    for (int i = 0; i < 3; ++i) {
        base[i] = 0;
        for (int k = 0; k < 3; ++k) base[i] -= D[i] * R.at<double>(k, i) * t.at<double>(k);
    }
}

}  // namespace two_view
