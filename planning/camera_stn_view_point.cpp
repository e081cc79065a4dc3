/*
 * Sets up a cartesian view point so that the rendered scene matches a station's photograph.
 * SetStation stores the station, and SetupFromStation derives the rest from it: focal length and
 * format from the camera, a format from the fiducials if they convert, then viewport, aspect,
 * zoom, screen offset and roll. Without a station the viewport is the full area given.
 */
#include "planning/camera_stn_view_point.h"

#include <cmath>
#include <cstdint>

#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "numerics/point_2d_random.h"
#include "numerics/random_variable.h"
#include "planning/layout_render_store.h"

VANTREL_DEFINE_UNSTORED_CLASS(CameraStnViewPoint, CartesianViewPoint)

CameraStnViewPoint::CameraStnViewPoint(CameraStation* station, RenderStore* store, int width,
                                       int height)
    : CartesianViewPoint(store) {
    // ResetView replaces the kernel view except for its right and bottom, so it has to run before
    // SetStation writes zoom and roll.
    ResetView();
    SetStation(station, width, height);
}

void CameraStnViewPoint::SetStation(CameraStation* newStation, int width, int height) {
    station = newStation;
    SetupFromStation(width, height);
}

void CameraStnViewPoint::SetupFromStation(int w, int h) {
    if (station == nullptr) {
        SetViewport({0, 0, w, h});
        return;
    }
    double f = 0, fw = 0, fh = 0;
    if (const Camera* camera = station->GetCamera()) {
        RandomVariable focal;
        camera->GetFocalLength(focal, 0);
        Point2DRandom format;
        camera->GetFormatSize(format, 0);
        f = focal.Value();
        fw = format.x().Value();
        fh = format.y().Value();
    }
    Photograph* photo = station->GetPhotograph();
    int imageW = 0, imageH = 0;
    if (photo != nullptr) photo->GetImageSize(imageW, imageH);
    const bool sized = photo != nullptr && imageW > 0 && imageH > 0;
    if (photo != nullptr && photo->HasFiducials() != 0 && photo->FiducialTransformValid() != 0) {
        // The format the fiducials span on the image, in metres.
        Point2DRandom a(0.0, 0.0);
        Point2DRandom b(imageW - 1.0, imageH - 1.0);
        // Both corners must convert; otherwise the camera's own format stays in force.
        if (photo->ImageToPhotoByFiducials(a) != 0 && photo->ImageToPhotoByFiducials(b) != 0) {
            fw = std::fabs(b.x().Value() - a.x().Value()) / 1000;
            fh = std::fabs(b.y().Value() - a.y().Value()) / 1000;
        }
    }
    if (sized) {
        // Shrinks one side to keep the image's proportions. For a 3000 x 2000 image r is 1.5: an
        // area of 1000 x 600 becomes 900 x 600, one of 800 x 600 becomes 800 x 533.
        const double r = static_cast<double>(imageW) / imageH;
        if (h > 0 && static_cast<double>(w) / h > r)
            w = static_cast<int>(h * r + 0.5);
        else
            h = static_cast<int>(w / r + 0.5);
    }
    SetViewport({0, 0, w, h});
    if (sized && fh > 0) SetAspect(fw / imageW, fh / imageH);
    // No format, no zoom: it would divide by zero.
    if (fw > 0) view->zoom = static_cast<std::int32_t>(2 * f / fw * 65536);
    bool offset = false;
    if (sized) {
        Point2DRandom origin(0.0, 0.0);
        if (photo->PhotoToImageByFormat(origin) != 0) {
            // The offset is the origin's distance from the image centre, scaled to the viewport: x
            // 1600 of 3000 in a width of 800 gives 26.
            SetScreenOffset(static_cast<int>(w * (origin.x().Value() / imageW - 0.5)),
                            static_cast<int>(h * (origin.y().Value() / imageH - 0.5)));
            offset = true;
        }
    }
    // The zoom reaches the kernel also without a photograph.
    if (!offset) UpdateScreenAndView();
    SetRoll(station->GetTwist());
}

void CameraStnViewPoint::ClipToShape() {
    auto* store = dynamic_cast<LayoutRenderStore*>(renderStore);
    if (store == nullptr) return;
    std::int32_t x = 0, y = 0, z = 0;
    const std::int32_t radius = store->GetWorldBounds(x, y, z);
    ClipAround(x, y, z, radius);
}
