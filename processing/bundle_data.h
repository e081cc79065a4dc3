#pragma once

// The plain data of one bundle adjustment pass: the stations, cameras and
// object points with their current and a-priori values, and the marks.
// Units: positions and coordinates in working units, angles in radians,
// focal length, principal point and format in millimetres, distortion
// coefficients raw (for image coordinates in millimetres), the pixel aspect
// as a ratio.

#include <vector>

// One quantity of the pass: its current value, the a-priori value it is
// observed at, the variance that weighs that observation and the fixed flag.
struct BundleQuantity {
    // Variances below this weigh as this (weight 1e50).
    static constexpr double kSmallestVariance = 1e-50;
    // A variance that weighs nothing beside the marks (weight 1e-30), for a
    // quantity that is free and not held.
    static constexpr double kFreeVariance = 1e30;

    double value = 0.0;
    double apriori = 0.0;
    double variance = 0.0;
    int fixed = 0;
    // The posterior variance, once computed.
    double posterior = 0.0;

    // Held at its a-priori value: fixed, or a variance too small to weigh
    // (a zero deviation in the settings). Its column is zero, it returns to
    // its a-priori value after every correction and adds nothing to the
    // total error.
    bool Held() const { return fixed != 0 || !(variance >= kSmallestVariance); }
    double Weight() const {
        return 1.0 / (variance >= kSmallestVariance ? variance : kSmallestVariance);
    }
};

// The values of a camera, in unknown order.
enum BundleCameraValue {
    kBundleFocal = 0,
    kBundlePrincipalX,
    kBundlePrincipalY,
    kBundleFormatWidth,
    kBundleFormatHeight,
    kBundleK1,
    kBundleK2,
    kBundleP1,
    kBundleP2,
    kBundleAspect,
    kBundleCameraValues
};

// The values of a station, in unknown order.
enum BundleStationValue {
    kBundleOmega = 0,
    kBundlePhi,
    kBundleKappa,
    kBundleX,
    kBundleY,
    kBundleZ,
    kBundleStationValues
};

struct BundleCamera {
    BundleQuantity value[kBundleCameraValues];
};

struct BundleStation {
    BundleQuantity value[kBundleStationValues];
    int camera = 0;  // index into the cameras
};

struct BundlePoint {
    BundleQuantity value[3];
    int good = 1;  // 0: takes no part
};

// A mark of a point on a station's photograph. Its photo coordinates are
// evaluated through the camera in use at every step, so that an adjusted
// principal point, format or pixel aspect moves them:
//   format (no fiducials): x = a * width - xp,  y = yp - b * height,
//     with (a, b) the pixel position over the image size;
//   fiducials: x = aspect * a - xp,  y = yp - b,
//     with (a, b) the position in the fiducial frame (millimetres).
struct BundleMark {
    int point = 0;
    int station = 0;
    int fiducial = 0;
    double a = 0.0, b = 0.0;
    double varX = 1.0, varY = 1.0;  // variances of the photo coordinates, mm^2
};

struct BundleData {
    std::vector<BundleStation> stations;  // the good photographs, in order
    std::vector<BundleCamera> cameras;
    std::vector<BundlePoint> points;
    std::vector<BundleMark> marks;

    int selfCalibration = 0;    // nine unknowns of each station's own camera
    int cameraCalibration = 0;  // ten unknowns of cameras[calibCamera]
    int calibCamera = 0;
    int freeNetwork = 0;  // seven inner constraints instead of point weights
    int iterations = 15;
    double tolerance = 1.0;

    // Multiplies every coordinate and station position (values, a-priori
    // values) by the factor and their variances by its square.
    void ScalePositions(double factor);
};

// The working scale for a project of the given approximate size: 10 / s
// below 1, 100 / s above 500, else 1 (also when it differs from 1 by less
// than 1e-10). False for a size that is not a positive finite number.
bool BundleWorkingScale(double size, double* scale);
