#pragma once

// Private: the OpenGL widget that a window device draws on.

#include <QOpenGLWidget>

namespace vantrel::d3drm {

class GLSurfaceWidget : public QOpenGLWidget {
  public:
    explicit GLSurfaceWidget(QWidget* parent);

  protected:
    // The frame is drawn when the device renders; a repaint shows it again.
    void paintGL() override {}
};

}  // namespace vantrel::d3drm
