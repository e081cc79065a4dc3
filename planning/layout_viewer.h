#pragma once

#include "viewer3d/model_viewer.h"

// A 3D view of a camera layout: the model viewer with its own class record
// and nothing more; it shows the viewer's empty scene.
class LayoutViewer : public ModelViewer {
    VANTREL_CLASS(LayoutViewer)

  public:
    LayoutViewer();
};

VANTREL_CLASS_RECORD(LayoutViewer);
