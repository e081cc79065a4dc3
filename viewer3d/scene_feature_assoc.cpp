/*
 * Releases a feature's mesh along with its record; the point records it lists are not deleted.
 */
#include "viewer3d/scene_feature_assoc.h"

#include "platform/d3drm/i_direct3drm_mesh.h"

SceneFeatureAssoc::~SceneFeatureAssoc() {
    ReleaseAndClear(d3drmObj);
}
