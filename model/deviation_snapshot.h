#pragma once

// The a-priori deviations of a project at one moment: the variances of its
// marks and object points and the variances and fixed flags of its stations
// and cameras. A processing run that loads its deviations into the open
// project puts them back this way when it ends without result, so that the
// project is exactly as it was without a copy of it being made.

#include "model/camera.h"
#include "numerics/point_3d_random.h"

#include <array>
#include <utility>
#include <vector>

class CameraStation;
class MarkedPoint;
class ObjectPoint;
class Project;

class DeviationSnapshot {
  public:
    explicit DeviationSnapshot(Project& project);
    // Puts every variance and fixed flag back; the values are not touched.
    void Restore() const;

  private:
    struct Mark {
        MarkedPoint* mark;
        double x, y;  // variances
    };
    struct Point {
        ObjectPoint* point;
        std::array<double, 3> variance;
        std::array<int, 3> fixed;
    };
    struct Station {
        CameraStation* station;
        Point3DRandom position, angles;
    };
    std::vector<Mark> marks;
    std::vector<Point> points;
    std::vector<Station> stations;
    std::vector<std::pair<Camera*, Camera::StoredDeviations>> cameras;
};
