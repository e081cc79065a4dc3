/*
 * Checks that the photograph window in front can serve a texture command, then opens the matching
 * dialog by constructing it as a local. The ortho-photo command gathers the selected features and,
 * separately, the object points behind the selected marks, and shows a message instead when there
 * is no surface element or no oriented station. The image command asks only for a photo view with
 * an image pane.
 */
#include "textures/texture_commands.h"

#include <memory>

#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "marking/display_list.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/v_ord_collect.h"
#include "resources/resource_ids.h"
#include "services/messages.h"
#include "textures/export_texture.h"
#include "textures/image_process.h"

void ExportOrthoPhoto(VWindow* parent, MdiPhotoView* window, Project* project) {
    if (!window || !window->GetPhotoView() || !project) return;
    Photograph* photo = window->GetPhotoView()->GetPhotograph();
    auto* marking = dynamic_cast<MarkPhotoView*>(window->GetPhotoView());
    DisplayList* list = marking ? marking->GetDisplayList() : nullptr;
    // A view that is not a MarkPhotoView has no display list; the empty collection then fails the
    // count test below and leads to the message.
    std::unique_ptr<VOrdCollect> features(list ? list->GetSelectedFeatures() : new VOrdCollect);
    CameraStation* station = photo ? photo->GetCameraStation() : nullptr;
    bool surface = false;
    if (features->count() > 0 && station && station->IsOriented())
        for (VObject* f : *features)
            if (f && f->isA(SurfaceElementCls)) {
                surface = true;
                break;
            }
    if (!surface) {
        ShowStringMessage(ids::kTextureNeedsFace);
        return;
    }
    // The selected points, not those of the selected features, define the plane.
    VOrdCollect points;
    // The list cannot be null here: without one there are no features, so the function has already
    // returned.
    std::unique_ptr<VOrdCollect> marks(list->GetSelectedMarkedPoints());
    // Several marks can share one object point, and findSame keeps each point once.
    for (VObject* m : *marks)
        if (ObjectPoint* p = m ? static_cast<MarkedPoint*>(m)->GetObjectPoint() : nullptr)
            if (!points.findSame(p)) points.add(p);
    ExportTexture dialog(parent, features.get(), &points, photo, project);
}

void ImageEnhance(VWindow* parent, MdiPhotoView* window) {
    if (!window || !window->GetPhotoView() || !window->GetPhotoView()->GetImagePane()) return;
    try {
        ImageProcess dialog(parent, window->GetPhotoView());
    } catch (const CException&) {
    }
}
