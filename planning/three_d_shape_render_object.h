#pragma once

#include "planning/render_object.h"

class ThreeDShape;

// A whole reference shape as one kernel object: its faces, its lines and,
// unless it came from a PLG file, its named points.
class ThreeDShapeRenderObject : public RenderObject {
    VANTREL_CLASS(ThreeDShapeRenderObject)
  public:
    ThreeDShapeRenderObject() = default;
    ThreeDShapeRenderObject(ThreeDShape* shape, double scale);

    void SetShape(ThreeDShape* shape, double scale);
    // Rewrites every vertex from the shape's.
    void SetVertices(ThreeDShape* shape);
    // The kernel object stays; the shape it was built from is gone.
    void ForgetShape() { shape = nullptr; }

  private:
    ThreeDShape* shape = nullptr;
};

VANTREL_CLASS_RECORD(ThreeDShapeRenderObject);
