#pragma once

// A numbered 3D position (an id and three doubles). Its class record is
// registered so that the name is known to the archive; nothing creates one.

#include "platform/views/v_object.h"

class Point : public VObject {
    VANTREL_CLASS(Point)
  public:
    Point() = default;

    int id = 0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

VANTREL_CLASS_RECORD(Point);
