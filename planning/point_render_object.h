#pragma once

#include "planning/render_object.h"

// A render object of one point, coloured by its state: reference, scale,
// selected or a plain control point.
class PointRenderObject : public RenderObject {
    VANTREL_CLASS(PointRenderObject)
  public:
    enum State { kNone = 1, kSelected = 2, kScalePoint = 4, kReferencePoint = 8 };

    PointRenderObject();
    explicit PointRenderObject(double scale);

    // One vertex (the model point in kernel axes) and one point polygon in
    // the wire-frame point colour.
    void BuildPoint(const Point3DDouble& point);
    void SetState(int bits);
    void ClearState(int bits);
    int GetState() const { return state; }

  protected:
    int wireFramePointColour;
    int referenceColour;
    int scaleColour;
    int normalControlColour;
    int selectionColour;
    int state = kNone;

  private:
    void ReadColours();
    void ShowState();
};

VANTREL_CLASS_RECORD(PointRenderObject);
