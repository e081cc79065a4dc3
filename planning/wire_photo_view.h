#pragma once

#include "marking/photo_view.h"

class CameraStation;
class ImageWireframeView;
class RenderStore;

// A photograph window's view whose image pane draws the layout's wireframe
// over the photograph as its camera station sees it.
class WirePhotoView : public PhotoView {
    VANTREL_CLASS(WirePhotoView)

  public:
    WirePhotoView() = default;
    WirePhotoView(Photograph* photograph, VWindow* parent, int style, int reload);

    ImageWireframeView* GetWirePane() const;
    void DrawWireframe();
    void SetWireframeVisible(int flag);
    // Also aims the pane at the photograph's current camera station.
    void SetRenderStore(RenderStore* store);
    void UpdateViewPoint();
    void SetHoldImage(int flag);
};

VANTREL_CLASS_RECORD(WirePhotoView);
