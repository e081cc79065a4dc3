#pragma once

// A feature between two object points. The 3D viewer draws it as a thin
// prism whose rings the line computes itself.

#include "features/feature.h"

class BasicAffine;
class OwningOrdCollect;
class Point3DDouble;

class Line : public Feature {
    VANTREL_CLASS(Line)
  public:
    enum Kind { kMarked = 0, kSurfaceDrawn = 1 };

    Line();
    Line(ChangeAgent* agent, int lineKind);

    int GetKind() const { return kind; }
    // A material that takes its colour from a photograph becomes the default.
    void SetMaterial(Material* m) override;

    // The end points and, for sides > 0, two new rings of `sides` points
    // around them (the caller owns both lists), converted for output.
    bool MakeTube(int sides, OwningOrdCollect** starts, OwningOrdCollect** ends,
                  Point3DDouble endPoints[2], double radius, BasicAffine* transform, double scale,
                  int flipZ);
    // The name the 3D viewer knows it by.
    bool GetOutline(int sides, OwningOrdCollect** starts, OwningOrdCollect** ends,
                    Point3DDouble endPoints[2], double radius, BasicAffine* transform, double scale,
                    int flipZ) {
        return MakeTube(sides, starts, ends, endPoints, radius, transform, scale, flipZ);
    }

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    friend class FeatureCollection;
    Line(Probe p) : Feature(p, 2) {}

    int kind = kMarked;
};

VANTREL_CLASS_RECORD(Line);
