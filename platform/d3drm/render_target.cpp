/*
 * Keeps a target's size and makes its GLRenderer on first use, so that renderer() can be first
 * called between begin() and end().
 */
#include "platform/d3drm/detail/render_target.h"

#include "platform/d3drm/detail/gl_renderer.h"

namespace vantrel::d3drm {

RenderTarget::RenderTarget(int w, int h) : width_(w), height_(h) {}

// Defaulted here, where GLRenderer is included, because deleting it needs the complete type.
RenderTarget::~RenderTarget() = default;

GLRenderer& RenderTarget::renderer() {
    if (!renderer_) renderer_ = std::make_unique<GLRenderer>();
    return *renderer_;
}

void RenderTarget::dropRenderer() {
    renderer_.reset();
}

}  // namespace vantrel::d3drm
