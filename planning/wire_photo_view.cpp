/*
 * Puts an ImageWireframeView into a photograph view and forwards the wireframe calls to it. The
 * base class creates the pane through MakeWirePane, and each forwarding method fetches it through
 * GetWirePane and does nothing when there is none. SetPhotograph also moves the change notices to
 * the new photograph, whose changes then repaint the pane.
 */
#include "planning/wire_photo_view.h"

#include "imaging/image.h"
#include "model/photograph.h"
#include "planning/image_wireframe_view.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "services/messages.h"
#include "services/registered_object.h"

VANTREL_DEFINE_CLASS(WirePhotoView, PhotoView)

namespace {
// Passed to the PhotoView constructor as a plain function, because no virtual call could reach
// this class while its base is being built.
ImageGraphicView* MakeWirePane(const VFrame& frame, VWindow* parent, Image* image) {
    return new ImageWireframeView(frame, parent, 0, image);
}
}  // namespace

WirePhotoView::WirePhotoView(Photograph* photograph, VWindow* parent, int style, int reload)
    : PhotoView(photograph, parent, style, reload ? 0 : 1, MakeWirePane) {
    SetMode(PhotoViewMode::None);
}

WirePhotoView::~WirePhotoView() = default;

ImageWireframeView* WirePhotoView::GetWirePane() const {
    // Null when the image pane is missing or of another kind.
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

void WirePhotoView::SetPhotograph(Photograph* photo) {
    if (photo == GetPhotograph()) return;
    try {
        ReplacePhotograph(photo);
        ImageWireframeView* pane = GetWirePane();
        if (pane && photo && !GetReducedImage()) {
            Image* image = photo->GetImage();
            pane->SetImage(image);
            // The size stays 0 by 0 for a missing or unreadable image, and the pane's full size is
            // then left as it was.
            int w = 0, h = 0;
            try {
                if (image) image->GetSize(w, h);
            } catch (const CFileException&) {
                // An unreadable image shows nothing; the window stays.
                w = h = 0;
            }
            if (w > 0 && h > 0) pane->SetFullSize(w, h);
            FitPaneToImage();
            pane->invalidate();
        }
        // Dropped before the new one is made, so two photographs are never observed at once and a
        // null photograph leaves no observer.
        photoObserver.reset();
        if (photo)
            photoObserver = std::make_unique<RegisteredObject>(
                &photo->GetRegistration(), &WirePhotoView::PhotographChanged, this);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

void WirePhotoView::PhotographChanged(VObject*, RegisteredChange*) {
    if (ImageWireframeView* pane = GetWirePane()) pane->invalidate();
}
