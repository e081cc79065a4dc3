/*
 * Shows the height, width and depth of a world object's shape in three equal columns. The
 * constructor registers for the object's changes, and SetUnits stores the new units before
 * rebuilding, as the texts are formatted from them.
 */
#include "planning/world_object_status_bar.h"

#include <cstdio>

#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "numerics/extents.h"
#include "numerics/point_3d_double.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/registered_object.h"

VANTREL_DEFINE_CLASS(WorldObjectStatusBar, StatusContents)

WorldObjectStatusBar::WorldObjectStatusBar() = default;

WorldObjectStatusBar::WorldObjectStatusBar(WorldObject* object, const Units& lengthUnits)
    : units(lengthUnits), worldObject(object) {
    if (worldObject)
        SetObserver(new RegisteredObject(&worldObject->GetRegistration(),
                                         static_cast<StatusContents*>(this),
                                         &StatusContents::ObjectChanged));
}

void WorldObjectStatusBar::SetUnits(const Units& lengthUnits) {
    units = lengthUnits;
    RebuildTexts();
}

void WorldObjectStatusBar::RebuildTexts() {
    ClearTexts();
    int w = 0;
    GetWidth(w);
    if (!worldObject) AssertionFailure("worldObject", __FILE__, __LINE__);
    Point3DDouble size(0, 0, 0);
    // An object without a shape shows three zero sizes.
    if (const ThreeDShape* shape = worldObject->GetShape()) size = shape->GetExtents().Size();
    const struct {
        int id;
        double value;
        int x;
    } fields[3] = {{ids::kWorldHeight, size.z(), 13},
                   {ids::kWorldWidth, size.x(), w / 3 + 13},
                   {ids::kRestrictionDepth, size.y(), 2 * w / 3 + 13}};
    for (const auto& f : fields) {
        char text[512];
        // The resource string is itself the format, so it must take exactly one string argument,
        // the formatted length. Longer results are cut to 511 characters.
        std::snprintf(text, sizeof text, win32::loadString(f.id).c_str(),
                      units.Format(f.value).c_str());
        AddText(text, f.x);
    }
    SetBuilt();
}
