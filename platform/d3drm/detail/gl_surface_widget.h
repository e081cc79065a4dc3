#pragma once

// Private: the OpenGL widget that window devices draw on. It covers its
// window, under the window's own children and transparent to the mouse,
// and follows the window's size.

#include <QOpenGLWidget>

namespace vantrel::d3drm {

class GLSurfaceWidget : public QOpenGLWidget {
  public:
    explicit GLSurfaceWidget(QWidget* window);
    // The window's surface, made when missing (outside a paint only: a new
    // OpenGL widget changes how the whole window is composed); null when
    // there is none and none can be made now.
    static GLSurfaceWidget* of(QWidget* window, bool mayCreate);

  protected:
    // The frame is drawn when the device renders; a repaint shows it again.
    void paintGL() override {}
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vantrel::d3drm
