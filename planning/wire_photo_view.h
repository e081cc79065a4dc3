#pragma once

#include <memory>

#include "marking/photo_view.h"

class CameraStation;
class ImageWireframeView;
class RegisteredChange;
class RegisteredObject;
class RenderStore;

// A photograph window's view whose image pane draws the layout's wireframe
// over the photograph as its camera station sees it.
class WirePhotoView : public PhotoView {
    VANTREL_CLASS(WirePhotoView)

  public:
    WirePhotoView() = default;
    WirePhotoView(Photograph* photograph, VWindow* parent, int style, int reload);
    ~WirePhotoView() override;

    ImageWireframeView* GetWirePane() const;
    void DrawWireframe();
    void SetWireframeVisible(int flag);
    // Also aims the pane at the photograph's current camera station.
    void SetRenderStore(RenderStore* store);
    void UpdateViewPoint();
    void SetHoldImage(int flag);
    // Shows another photograph's image in the pane (unless the view shows a
    // reduced copy of its own) and follows that photograph's notices.
    void SetPhotograph(Photograph* photograph);

  private:
    void PhotographChanged(VObject* sender, RegisteredChange* change);

    std::unique_ptr<RegisteredObject> photoObserver;
};

VANTREL_CLASS_RECORD(WirePhotoView);
