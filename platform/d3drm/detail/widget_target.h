#pragma once

// Private: frames drawn by an OpenGL widget that covers the window, under
// the window's own children and transparent to the mouse.

#include <QPointer>

#include <memory>

#include "platform/d3drm/detail/gl_surface_widget.h"
#include "platform/d3drm/detail/render_target.h"

namespace vantrel::d3drm {

class WidgetTarget : public RenderTarget {
  public:
    // Null when the widget gets no context.
    static std::unique_ptr<WidgetTarget> create(QWidget* window, int w, int h);
    ~WidgetTarget() override;

    bool begin() override;
    void end() override;
    void present() override;
    QImage image() override;
    void handlePaint(VPort* port) override;
    bool windowDrawn() const override { return true; }

  private:
    WidgetTarget(int w, int h);
    QPointer<GLSurfaceWidget> widget_;
};

}  // namespace vantrel::d3drm
