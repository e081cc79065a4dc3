/*
 * Builds a model viewer with an empty scene step and leaves painting to the base class; a
 * CException from that step does not stop construction.
 */
#include "planning/shape_viewer.h"

#include "platform/mfc/c_exception.h"

VANTREL_DEFINE_CLASS(ShapeViewer, ModelViewer)

ShapeViewer::ShapeViewer() = default;

ShapeViewer::ShapeViewer(VFrame* frame, VWindow* parent) : ModelViewer(frame, parent, 1) {
    try {
        BuildScene();
    } catch (const CException&) {
        // An empty scene is still a viewer.
    }
}

int ShapeViewer::paint() {
    return ModelViewer::paint();
}
