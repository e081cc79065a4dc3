#pragma once

#include "platform/views/v_object.h"

class ObjectPoint;
class Photograph;

// A pair of object points that may be one point: the projection of `first`
// onto the photograph lies `distance` pixels from the mark of `second`.
class WeldCandidate : public VObject {
    VANTREL_CLASS(WeldCandidate)

  public:
    WeldCandidate() = default;
    void Set(ObjectPoint* p, ObjectPoint* q, Photograph* photo, double d) {
        first = p;
        second = q;
        photograph = photo;
        distance = d;
    }

    Photograph* photograph = nullptr;
    double distance = 0.0;
    ObjectPoint* second = nullptr;
    ObjectPoint* first = nullptr;
};

VANTREL_CLASS_RECORD(WeldCandidate);
