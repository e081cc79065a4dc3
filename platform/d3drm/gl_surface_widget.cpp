/*
 * Keeps one OpenGL child widget stretched over a window and placed beneath its other children,
 * with an event filter on the window making it follow each resize.
 */
#include "platform/d3drm/detail/gl_surface_widget.h"

#include <QEvent>

namespace vantrel::d3drm {

GLSurfaceWidget::GLSurfaceWidget(QWidget* window) : QOpenGLWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    QSurfaceFormat f = format();
    f.setDepthBufferSize(24);
    setFormat(f);
    setGeometry(window->rect());
    window->installEventFilter(this);
    lower();
    show();
}

GLSurfaceWidget* GLSurfaceWidget::of(QWidget* window, bool mayCreate) {
    if (!window) return nullptr;
    // Only direct children count, so a surface belonging to a nested widget is not taken for this
    // window's own.
    if (auto* s = window->findChild<GLSurfaceWidget*>(QString(), Qt::FindDirectChildrenOnly))
        return s;
    if (!mayCreate) return nullptr;
    return new GLSurfaceWidget(window);
}

bool GLSurfaceWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QOpenGLWidget::eventFilter(watched, event);
}

}  // namespace vantrel::d3drm
