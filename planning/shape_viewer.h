#pragma once

#include "viewer3d/model_viewer.h"

// A 3D view of a shape: the model viewer with the options button; its
// scene-building step adds nothing, so it shows the viewer's empty scene.
class ShapeViewer : public ModelViewer {
    VANTREL_CLASS(ShapeViewer)

  public:
    ShapeViewer();
    ShapeViewer(VFrame* frame, VWindow* parent);

    int paint() override;

  private:
    void BuildScene() {}
};

VANTREL_CLASS_RECORD(ShapeViewer);
