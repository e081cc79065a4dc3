#pragma once

// Private: where a device's frames are drawn, with the OpenGL context and
// the renderer that belong to it.

#include <QImage>

#include <memory>

class QOpenGLContext;
class VPort;

namespace vantrel::d3drm {

class GLRenderer;

class RenderTarget {
  public:
    virtual ~RenderTarget();
    // Makes the context current with the target's framebuffer bound; false
    // when there is nothing to draw into.
    virtual bool begin() = 0;
    virtual void end() = 0;
    // The frame is finished.
    virtual void present() = 0;
    // The last finished frame.
    virtual QImage image() = 0;
    // Brings the last frame to the window the port is open on.
    virtual void handlePaint(VPort* port) = 0;
    virtual bool windowDrawn() const = 0;
    // The renderer of the context; valid between begin and end.
    GLRenderer& renderer();
    int width() const { return width_; }
    int height() const { return height_; }

  protected:
    RenderTarget(int w, int h);
    // Drops the renderer's objects; called with the context current.
    void dropRenderer();
    int width_, height_;

  private:
    std::unique_ptr<GLRenderer> renderer_;
};

}  // namespace vantrel::d3drm
