#include "viewer3d/scene_point_assoc.h"

#include "platform/d3drm/i_direct3drm_mesh.h"

ScenePointAssoc::~ScenePointAssoc() {
    ReleaseAndClear(d3drmObj);
}
