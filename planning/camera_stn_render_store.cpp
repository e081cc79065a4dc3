/*
 * Fills a layout render store for one camera station. The constructor stores the layout and calls
 * Build, which sets the scale before it adds the world object, the station's symbol and the
 * restriction flags. Without a station the symbol is left out and ScaleToLayout sets the scale.
 */
#include "planning/camera_stn_render_store.h"

#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/restriction_plane.h"
#include "numerics/extents.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"

VANTREL_DEFINE_UNSTORED_CLASS(CameraStnRenderStore, LayoutRenderStore)

CameraStnRenderStore::CameraStnRenderStore(CameraStation* station, CameraLayout* layout)
    : station(station) {
    // Has to be set before Build, which asserts on it and reads the world object from it.
    cameraLayout = layout;
    Build();
}

bool CameraStnRenderStore::Draws(const CameraStation* candidate) const {
    return candidate == station;
}

void CameraStnRenderStore::Rescale() {
    const VOrdCollect* stations = cameraLayout->GetStations();
    // A station alone isn't enough: if the layout lists no stations, ScaleToLayout is used as
    // well.
    if (station != nullptr && stations != nullptr && stations->count() > 0) {
        // The view from the station takes in the origin and the station.
        Extents extents(Point3DDouble(0, 0, 0));
        extents.Add(station->GetPosition());
        renderList->SetScale(extents);
    } else {
        ScaleToLayout(false);
    }
}

void CameraStnRenderStore::Build() {
    VANTREL_ASSERT(cameraLayout);
    Rescale();
    SetWorldObject(cameraLayout->GetWorldObject());
    if (station != nullptr) AddStationSymbol(station);
    if (const VOrdCollect* planes = cameraLayout->GetRestrictionPlanes())
        for (VObject* plane : *planes) AddRestrictionFlag(static_cast<RestrictionPlane*>(plane));
}
