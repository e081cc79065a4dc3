#pragma once

// An axis-aligned 3D bounding box, grown point by point; used to size views
// and models. An empty box has both corners at (0, 0, 0).

#include "numerics/point_2d_double.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_object.h"

class Extents : public VObject {
    VANTREL_CLASS(Extents)
  public:
    // Empty.
    Extents();
    // Holding the one point p.
    explicit Extents(const Point3DDouble& p);
    Extents(const Extents& e);
    Extents& operator=(const Extents& e);

    // Empty, both corners (0, 0, 0).
    void Reset();
    void Add(const Point3DDouble& p);
    // As (p.x, p.y, 0).
    void Add(const Point2DDouble& p);
    // The values of the three coordinates.
    void Add(const Point3DRandom& p);

    // 0 when empty (the outputs untouched), else 1 with both corners.
    int GetExtents(Point3DDouble* minimum, Point3DDouble* maximum) const;
    Point3DDouble Center() const;
    // max - min.
    Point3DDouble Size() const;
    // The length of the box's diagonal.
    double GetSize() const;
    // Multiplies both corners by f.
    void Scale(double f);

    int IsEmpty() const { return empty; }

  private:
    int empty = 1;
    Point3DDouble min;
    Point3DDouble max;
};

VANTREL_CLASS_RECORD(Extents);
