#pragma once

// The synthetic scene of the bundle adjustment tests and benchmarks (see
// README.md beside this file): stations on a ring looking at a box of
// points, a 50 mm lens on a 36 x 24 mm format of 3600 x 2400 pixels with
// radial and decentring distortion, and marks made by the observation model
// itself, so that the true values have zero misclosures.

#include "processing/bundle_data.h"
#include "processing/bundle_engine.h"

#include <cmath>
#include <random>
#include <vector>

namespace synthetic {

struct Options {
    int stations = 8;
    double ringRadius = 10.0;  // metres
    int points = 200;
    double box[3] = {4.0, 4.0, 2.0};  // centred on the origin in x and y, z from 0
    int control = 6;
    double size = 10.0;         // approximate project size
    double pixelNoise = 0.0;    // standard deviation, pixels
    double stationShift = 0.0;  // perturbation of the start, fraction of size
    double angleShift = 0.0;    // degrees
    double pointShift = 0.0;    // metres
    int selfCalibration = 0;
    int cameraCalibration = 0;
    int freeNetwork = 0;
    int fiducial = 0;        // marks in a fiducial frame (pixel aspect in use)
    int photosPerPoint = 0;  // 0: every station sees every point
    unsigned seed = 1;
};

struct Scene {
    BundleData data;
    BundleData truth;  // the values that generated the marks
};

inline void Rotation(double om, double ph, double ka, double m[3][3]) {
    BundleEngine::Rotation(om, ph, ka, m, nullptr);
}

inline void Set(BundleQuantity& q, double v, double stdDev) {
    q.value = q.apriori = v;
    q.variance = stdDev * stdDev;
    q.fixed = stdDev < 0 ? 1 : 0;
}

// The camera of the scene with the a-priori deviations of processing.
inline BundleCamera Camera(int fiducial) {
    BundleCamera c;
    Set(c.value[kBundleFocal], 50.0, 0.01);
    Set(c.value[kBundlePrincipalX], 18.0, 0.00002 * 36.0);
    Set(c.value[kBundlePrincipalY], 12.0, 0.00002 * 24.0);
    Set(c.value[kBundleFormatWidth], 36.0, fiducial ? -0.005 : 0.005);
    Set(c.value[kBundleFormatHeight], 24.0, -0.005);
    Set(c.value[kBundleK1], 2e-5, 0.0001);
    Set(c.value[kBundleK2], -3e-9, 0.0001);
    Set(c.value[kBundleP1], 1e-5, 0.00001);
    Set(c.value[kBundleP2], -2e-5, 0.00001);
    Set(c.value[kBundleAspect], 1.0, fiducial ? 0.0001 : -0.0001);
    return c;
}

// Photo coordinates (x, y) whose corrected position equals the ideal one,
// by Newton steps on the lens terms.
inline void Distort(const BundleCamera& c, double xi, double yi, double* x, double* y) {
    const double k1 = c.value[kBundleK1].value, k2 = c.value[kBundleK2].value;
    const double p1 = c.value[kBundleP1].value, p2 = c.value[kBundleP2].value;
    double px = xi, py = yi;
    for (int it = 0; it < 50; ++it) {
        const double r2 = px * px + py * py, R = k1 * r2 + k2 * r2 * r2, Rd = k1 + 2 * k2 * r2;
        const double fx = px + px * R + p1 * (r2 + 2 * px * px) + 2 * p2 * px * py - xi;
        const double fy = py + py * R + p2 * (r2 + 2 * py * py) + 2 * p1 * px * py - yi;
        const double gx = 1 + R + 2 * Rd * px * px + 6 * p1 * px + 2 * p2 * py;
        const double gy = 1 + R + 2 * Rd * py * py + 6 * p2 * py + 2 * p1 * px;
        const double h = 2 * (Rd * px * py + p2 * px + p1 * py);
        const double det = gx * gy - h * h;
        px -= (gy * fx - h * fy) / det;
        py -= (gx * fy - h * fx) / det;
    }
    *x = px;
    *y = py;
}

// A station at pos looking at target, its x axis level (z up), with the
// a-priori deviations of its position and angles.
inline void LookAt(const double pos[3], const double target[3], double posDev, double angDev,
                   BundleStation& s) {
    // camera frame: -z towards the target, x to the right, y up
    double zc[3], xc[3], yc[3];
    double n = 0;
    for (int i = 0; i < 3; ++i) n += (pos[i] - target[i]) * (pos[i] - target[i]);
    for (int i = 0; i < 3; ++i) zc[i] = (pos[i] - target[i]) / std::sqrt(n);
    const double up[3] = {0, 0, 1};
    xc[0] = up[1] * zc[2] - up[2] * zc[1];
    xc[1] = up[2] * zc[0] - up[0] * zc[2];
    xc[2] = up[0] * zc[1] - up[1] * zc[0];
    n = std::sqrt(xc[0] * xc[0] + xc[1] * xc[1] + xc[2] * xc[2]);
    for (double& v : xc) v /= n;
    yc[0] = zc[1] * xc[2] - zc[2] * xc[1];
    yc[1] = zc[2] * xc[0] - zc[0] * xc[2];
    yc[2] = zc[0] * xc[1] - zc[1] * xc[0];
    // rows of M are the camera axes; angles from M31, M32, M33, M21, M11
    Set(s.value[kBundleOmega], std::atan2(-zc[1], zc[2]), angDev);
    Set(s.value[kBundlePhi], std::asin(zc[0]), angDev);
    Set(s.value[kBundleKappa], std::atan2(-yc[0], xc[0]), angDev);
    for (int i = 0; i < 3; ++i) Set(s.value[kBundleX + i], pos[i], posDev);
}

// The mark of a point on a station at the true values.
inline bool MakeMark(const BundleStation& s, const BundleCamera& c, const BundlePoint& p,
                     int fiducial, BundleMark* mark) {
    double m[3][3];
    Rotation(s.value[0].value, s.value[1].value, s.value[2].value, m);
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = p.value[i].value - s.value[3 + i].value;
    const double u = m[0][0] * d[0] + m[0][1] * d[1] + m[0][2] * d[2];
    const double v = m[1][0] * d[0] + m[1][1] * d[1] + m[1][2] * d[2];
    const double w = m[2][0] * d[0] + m[2][1] * d[1] + m[2][2] * d[2];
    if (w >= 0) return false;  // behind the camera
    const double f = c.value[kBundleFocal].value;
    double x, y;
    Distort(c, -f * u / w, -f * v / w, &x, &y);
    const double xp = c.value[kBundlePrincipalX].value, yp = c.value[kBundlePrincipalY].value;
    const double W = c.value[kBundleFormatWidth].value, H = c.value[kBundleFormatHeight].value;
    if (std::fabs(x) > W / 2 || std::fabs(y) > H / 2) return false;
    mark->fiducial = fiducial;
    if (fiducial) {
        mark->a = (x + xp) / c.value[kBundleAspect].value;
        mark->b = yp - y;
    } else {
        mark->a = (x + xp) / W;
        mark->b = (yp - y) / H;
    }
    // one pixel of 0.01 mm
    mark->varX = mark->varY = 1e-4;
    return true;
}

inline Scene Make(const Options& o) {
    Scene sc;
    BundleData& t = sc.truth;
    std::mt19937 rng(o.seed);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    const double kPi = 3.14159265358979323846;
    const int cameras = o.selfCalibration ? o.stations : 1;
    for (int i = 0; i < cameras; ++i) t.cameras.push_back(Camera(o.fiducial));
    for (int k = 0; k < o.stations; ++k) {
        BundleStation s;
        const double a = 2 * kPi * k / o.stations;
        const double pos[3] = {o.ringRadius * std::cos(a), o.ringRadius * std::sin(a),
                               (k % 2) ? 2.5 : -0.5};
        const double target[3] = {0.0, 0.0, o.box[2] / 2};
        LookAt(pos, target, 0.7 * o.size, 8.0 * kPi / 180, s);
        s.camera = o.selfCalibration ? k : 0;
        t.stations.push_back(s);
    }
    for (int p = 0; p < o.points; ++p) {
        BundlePoint pt;
        const bool control = p < o.control;
        for (int i = 0; i < 3; ++i) {
            double lo = i < 2 ? -o.box[i] / 2 : 0.0;
            Set(pt.value[i], lo + o.box[i] * uni(rng), (control ? 0.001 : 0.3) * o.size);
        }
        t.points.push_back(pt);
    }
    for (int p = 0; p < o.points; ++p) {
        int first = o.photosPerPoint ? int(uni(rng) * o.stations) : 0;
        int count = o.photosPerPoint ? o.photosPerPoint : o.stations;
        for (int j = 0; j < count; ++j) {
            int k = (first + j) % o.stations;
            BundleMark mk;
            mk.point = p;
            mk.station = k;
            if (MakeMark(t.stations[k], t.cameras[t.stations[k].camera], t.points[p], o.fiducial,
                         &mk))
                t.marks.push_back(mk);
        }
    }
    t.selfCalibration = o.selfCalibration;
    t.cameraCalibration = o.cameraCalibration;
    t.freeNetwork = o.freeNetwork;
    t.tolerance = 1e-10;
    t.iterations = 15;
    sc.data = t;
    BundleData& d = sc.data;
    for (BundleMark& mk : d.marks) {
        // noise in pixels; a and b are fractions of the image (or mm)
        const double sa = o.fiducial ? 0.01 : 1.0 / 3600, sb = o.fiducial ? 0.01 : 1.0 / 2400;
        mk.a += o.pixelNoise * sa * normal(rng);
        mk.b += o.pixelNoise * sb * normal(rng);
    }
    for (BundleStation& s : d.stations) {
        for (int i = 0; i < 3; ++i) {
            BundleQuantity& q = s.value[i];
            q.value = q.apriori = q.value + o.angleShift * kPi / 180 * (2 * uni(rng) - 1);
            BundleQuantity& x = s.value[3 + i];
            x.value = x.apriori = x.value + o.stationShift * o.size * (2 * uni(rng) - 1);
        }
    }
    for (int p = o.control; p < o.points; ++p)
        for (BundleQuantity& q : d.points[p].value)
            q.value = q.apriori = q.value + o.pointShift * (2 * uni(rng) - 1);
    return sc;
}

}  // namespace synthetic
