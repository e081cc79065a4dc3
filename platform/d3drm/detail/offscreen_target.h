#pragma once

// Private: frames drawn into a framebuffer object of an offscreen surface
// and copied into the window (or only kept in memory).

#include <QImage>
#include <QPointer>

#include <memory>

#include "platform/d3drm/detail/render_target.h"

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QWidget;

namespace vantrel::d3drm {

class OffscreenTarget : public RenderTarget {
  public:
    // Null when no OpenGL context can be had.
    static std::unique_ptr<OffscreenTarget> create(int w, int h);
    ~OffscreenTarget() override;

    bool begin() override;
    void end() override;
    void present() override;
    QImage image() override { return last_; }
    void handlePaint(VPort* port) override;
    bool windowDrawn() const override { return false; }

  private:
    OffscreenTarget(int w, int h);
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    QImage last_;
};

}  // namespace vantrel::d3drm
