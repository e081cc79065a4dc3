#pragma once

// A reference polygon: one face of three or more vertices of a reference
// shape, with the polygons linked to it (not owned).

#include "features/geom_feature.h"

class PolygonData : public GeomFeature {
    VANTREL_CLASS(PolygonData)
  public:
    PolygonData();
    ~PolygonData() override;

    VOrdCollect* GetLinkedPolygons() const { return linked; }
    void AddLinkedPolygon(PolygonData* polygon);
    // The unit normal of the first three vertices ((B - A) x (C - B)); the
    // unnormalised cross product when it is (near) zero.
    void GetNormal(Point3DDouble& out) const;
    // A new list (the caller deletes it, not the points): the own vertices,
    // then each vertex of each linked polygon whose coordinates are not
    // listed yet.
    VOrdCollect* AllPoints() const;
    // Moves all points along the one axis in which the normal is significant.
    void MoveAlongAxis(const Point3DDouble& offset);

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    VOrdCollect* linked = nullptr;  // owned list, members not owned
};

VANTREL_CLASS_RECORD(PolygonData);
