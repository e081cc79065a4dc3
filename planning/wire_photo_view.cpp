#include "planning/wire_photo_view.h"

#include "model/photograph.h"
#include "planning/image_wireframe_view.h"
#include "platform/mfc/c_memory_exception.h"
#include "services/messages.h"

VANTREL_DEFINE_CLASS(WirePhotoView, PhotoView)

namespace {
ImageGraphicView* MakeWirePane(const VFrame& frame, VWindow* parent, Image* image) {
    return new ImageWireframeView(frame, parent, 0, image);
}
}  // namespace

WirePhotoView::WirePhotoView(Photograph* photograph, VWindow* parent, int style, int reload)
    : PhotoView(photograph, parent, style, reload ? 0 : 1, MakeWirePane) {
    SetMode(PhotoViewMode::None);
}

ImageWireframeView* WirePhotoView::GetWirePane() const {
    return dynamic_cast<ImageWireframeView*>(GetImagePane());
}

void WirePhotoView::DrawWireframe() {
    if (ImageWireframeView* pane = GetWirePane()) pane->DrawWireframe();
}

void WirePhotoView::SetWireframeVisible(int flag) {
    if (ImageWireframeView* pane = GetWirePane()) pane->SetWireframeVisible(flag);
}

void WirePhotoView::SetRenderStore(RenderStore* store) {
    ImageWireframeView* pane = GetWirePane();
    if (!pane) return;
    pane->SetRenderStore(store);
    if (GetPhotograph() && GetPhotograph()->GetCameraStation())
        pane->SetStation(GetPhotograph()->GetCameraStation());
}

void WirePhotoView::UpdateViewPoint() {
    if (ImageWireframeView* pane = GetWirePane()) pane->UpdateViewPoint();
}

void WirePhotoView::SetHoldImage(int flag) {
    if (ImageWireframeView* pane = GetWirePane()) pane->SetHoldImage(flag);
}
