#pragma once

#include "planning/render_kernel.h"
#include "platform/views/v_object.h"

class Extents;
class Point3DDouble;
class RenderObject;

// One kernel object list and its root segment, and the scale from model
// units to kernel units. Model points enter the kernel as (x, z, y) times the
// scale. The first live list (or PLG reader) starts the kernel and the last
// one shuts it down. A kernel object added to the list belongs to the list
// from then on.
class RenderList : public VObject {
    VANTREL_CLASS(RenderList)
  public:
    RenderList();
    ~RenderList() override;
    RenderList(const RenderList&) = delete;
    RenderList& operator=(const RenderList&) = delete;

    // The count of live kernel users, shared with the PLG reader.
    static void AcquireKernel();
    static void ReleaseKernel();

    // Adds the render object at the model position (axes exchanged, scaled)
    // on a new segment under the root.
    void Add(RenderObject& object, const Point3DDouble& position);
    // As Add, and aims the object along the direction (axes exchanged).
    void AddPlaced(RenderObject& object, const Point3DDouble& position,
                   const Point3DDouble& direction);
    // Takes the object's kernel object out of the list and deletes it with
    // its segment; the render object is the caller's.
    void Remove(RenderObject* object);
    // Deletes every kernel object still in the list and starts afresh.
    void Reset();

    // The scale that brings the largest extent to the LayoutScale setting.
    void SetScale(const Extents& extents);
    double GetScale() const { return scale; }
    void Scale(Point3DDouble& point) const;
    void Unscale(Point3DDouble& point) const;
    double ToModel(double distance) const { return distance / scale; }

    RenderKernelObjectList* GetObjectList() const { return objectList; }
    void SetXorDrawing(int flag);
    void SetOutlineOnly(int flag);
    void SetPointsAsSquares(int flag);
    void SetHighlightColour(int slot);

  private:
    void DeleteObjects();

    double scale = -1.0;
    RenderKernelObjectList* objectList = nullptr;
    RenderKernelSegment* rootSegment = nullptr;
};

VANTREL_CLASS_RECORD(RenderList);
