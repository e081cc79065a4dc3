#pragma once

#include <cstdint>

#include "marking/selectable_object.h"
#include "planning/render_kernel.h"

class Point3DDouble;
class Unsigned32Array;

// One drawable thing of the planner: a kernel object, the segment that
// places it and the scale from model to kernel units. It does not own the
// kernel object: once added, its render list does, and deletes it on
// Remove; until then whoever built the object deletes it.
class RenderObject : public SelectableObject {
    VANTREL_CLASS(RenderObject)
  public:
    RenderObject() = default;
    explicit RenderObject(RenderKernelObject* object) : kernelObject(object) {}
    explicit RenderObject(double scale) : scale(scale) {}

    // Equal render objects hold the same kernel object.
    bool isEqual(const VObject* other) const override;
    int hash() const override;
    bool IsSelected() const override;
    virtual VObject* GetModelObject() const { return nullptr; }
    virtual void Update() {}

    void Create(int vertexCount, int polygonCount);
    int AddVertex(std::int32_t x, std::int32_t y, std::int32_t z);
    int AddPoint(int vertex, std::uint32_t colour);
    int AddPolygon(int count, std::uint32_t colour, const int* vertices);
    void Finish();

    void SetSegment(RenderKernelSegment* segment);
    // The list has deleted the kernel object and its segment.
    void ForgetKernelObject() {
        kernelObject = nullptr;
        segment = nullptr;
    }
    // Points and directions here are in kernel axes and units.
    void MoveTo(const Point3DDouble& point);
    void Place(const Point3DDouble& position, const Point3DDouble& direction);
    void Roll(int degrees);
    void SetVertex(int index, const Point3DDouble& point);
    void ScaleVertices(double factor);
    void SetScale(double value) { scale = value; }
    double GetScale() const { return scale; }
    void Refresh();

    RenderKernelObject* GetKernelObject() const { return kernelObject; }
    RenderKernelSegment* GetSegment() const { return segment; }
    bool IsFor(const RenderKernelObject* object) const { return kernelObject == object; }
    bool HasObject() const { return kernelObject != nullptr; }

    void Highlight();
    void Unhighlight();
    void ToggleHighlight();
    void SetPolygonColour(int polygon, std::uint32_t word);
    void HighlightPolygon(int polygon);
    void TogglePolygonHighlight(int polygon);
    // Clears the highlight of every polygon.
    void UnhighlightPolygons();
    // The indices of the highlighted polygons; the caller owns the array.
    Unsigned32Array* HighlightedPolygons() const;
    // The first polygon other than the excluded one that has both vertices,
    // or -1.
    int FindPolygonWithEdge(int a, int b, int excluded) const;
    // The polygon's vertex nearest the screen point along x, then along y;
    // a is that vertex and b a tie, as vertex numbers, or -1.
    void NearestPolygonVertex(int x, int y, int polygon, const int* screenPoints, int& a,
                              int& b) const;

    // The kernel vertex of a model point: (x, z, y) times the scale,
    // truncated toward zero.
    static void ToKernel(const Point3DDouble& point, double scale, std::int32_t& x, std::int32_t& y,
                         std::int32_t& z);

  protected:
    RenderKernelObject* kernelObject = nullptr;
    RenderKernelSegment* segment = nullptr;
    double scale = 1.0;
};

VANTREL_CLASS_RECORD(RenderObject);
