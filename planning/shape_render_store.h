#pragma once

#include <memory>
#include <vector>

#include "planning/render_store.h"

class GeomFeature;
class GeomPoint;
class RenderObject;
class ThreeDShape;
class VCollection;

// The named points, lines and faces of a reference shape, each its own
// render object.
class ShapeRenderStore : public RenderStore {
    VANTREL_CLASS(ShapeRenderStore)
  public:
    ShapeRenderStore() = default;
    explicit ShapeRenderStore(ThreeDShape* shape);
    ~ShapeRenderStore() override;

    void Build();
    // 1 when the point or feature got a render object, else 0.
    int AddPoint(GeomPoint* point);
    int AddFeature(GeomFeature* feature);
    void Clear();
    // Keeps the render list.
    void Rebuild() override;
    void SetPointState(VObject* point, int bits, int on);
    void SetPointsState(VCollection& points, int bits, int on);

    void SetShape(ThreeDShape* value) { shape = value; }
    void SetShowPoints(int value) { showPoints = value; }
    void SetShowLines(int value) { showLines = value; }
    void SetShowPolygons(int value) { showPolygons = value; }
    int Count() const { return static_cast<int>(renderObjects.size()); }

  private:
    ThreeDShape* shape = nullptr;
    int showPolygons = 1;
    int showLines = 1;
    int showPoints = 1;
    std::vector<std::unique_ptr<RenderObject>> renderObjects;
};

VANTREL_CLASS_RECORD(ShapeRenderStore);
