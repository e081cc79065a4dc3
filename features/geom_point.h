#pragma once

// A named reference point: a control point candidate with its label and its
// a-priori precision. Vertex 0 is its position.

#include "model/live_registry.h"
#include "features/geom_feature.h"
#include "platform/views/v_string.h"

class GeomPoint : public GeomFeature {
    VANTREL_CLASS(GeomPoint)
  public:
    // No vertex, colour value 0.
    GeomPoint();
    // The position becomes vertex 0; colour value 4.
    explicit GeomPoint(Point3DDouble* position);
    // A new copy of the other's position, its name and precision; colour 4.
    GeomPoint(const GeomPoint& other);
    GeomPoint& operator=(const GeomPoint&) = delete;
    ~GeomPoint() override;

    // The reference points that exist: a control point may still name one
    // whose shape has gone.
    static const LiveRegistry& Registry();
    // Where it stands on that registry.
    const RegistrySlot& RegistryPlace() const { return registryPlace; }

    Point3DDouble* GetPoint() const { return GetVertex(0); }
    VString& GetName() { return name; }
    const VString& GetName() const { return name; }
    void SetName(const VString& text) { name = text; }
    double GetPrecision() const { return precision; }
    void SetPrecision(double value) { precision = value; }

    // True for a GeomPoint on the very same vertex object.
    bool isEqual(const VObject* other) const override;

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    RegistrySlot registryPlace;
    double precision = 0.0;
    VString name;
};

VANTREL_CLASS_RECORD(GeomPoint);
