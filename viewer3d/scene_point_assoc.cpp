/*
 * Draws the memory of point records from a recycling pool and releases each record's cube when the
 * record goes.
 */
#include "viewer3d/scene_point_assoc.h"

#include "platform/d3drm/i_direct3drm_mesh.h"
#include "platform/views/recycled_blocks.h"

void* ScenePointAssoc::operator new(std::size_t size) {
    return RecycledBlocks<ScenePointAssoc>::take(size);
}

// Runs after the destructor, so the cube is already released when the block goes back.
void ScenePointAssoc::operator delete(void* p, std::size_t size) noexcept {
    RecycledBlocks<ScenePointAssoc>::give(p, size);
}

ScenePointAssoc::~ScenePointAssoc() {
    ReleaseAndClear(d3drmObj);
}
