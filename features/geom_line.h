#pragma once

// A reference line: vertices 0 and 1 are its end points.

#include "features/geom_feature.h"

class GeomLine : public GeomFeature {
    VANTREL_CLASS(GeomLine)
  public:
    GeomLine() = default;

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
};

VANTREL_CLASS_RECORD(GeomLine);
