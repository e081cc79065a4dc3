#include "platform/d3drm/detail/widget_target.h"

#include <QOpenGLContext>

namespace vantrel::d3drm {

GLSurfaceWidget::GLSurfaceWidget(QWidget* parent) : QOpenGLWidget(parent) {
    // The window under it takes the mouse; its children stay above.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    QSurfaceFormat f = format();
    f.setDepthBufferSize(24);
    setFormat(f);
}

WidgetTarget::WidgetTarget(int w, int h) : RenderTarget(w, h) {}

std::unique_ptr<WidgetTarget> WidgetTarget::create(QWidget* window, int w, int h) {
    if (!window || !window->isVisible()) return nullptr;
    std::unique_ptr<WidgetTarget> t(new WidgetTarget(w, h));
    t->widget_ = new GLSurfaceWidget(window);
    t->widget_->setGeometry(0, 0, w, h);
    t->widget_->lower();
    t->widget_->show();
    if (!t->widget_->context() || !t->widget_->context()->isValid()) return nullptr;
    return t;
}

WidgetTarget::~WidgetTarget() {
    if (widget_) {
        widget_->makeCurrent();
        dropRenderer();
        widget_->doneCurrent();
        delete widget_.data();
    }
}

bool WidgetTarget::begin() {
    if (!widget_ || !widget_->context()) return false;
    widget_->makeCurrent();
    return true;
}

void WidgetTarget::end() {
    if (widget_) widget_->doneCurrent();
}

void WidgetTarget::present() {
    if (widget_) widget_->update();
}

QImage WidgetTarget::image() {
    return widget_ ? widget_->grabFramebuffer().convertToFormat(QImage::Format_RGB32) : QImage();
}

void WidgetTarget::handlePaint(VPort*) {
    if (widget_) widget_->update();
}

}  // namespace vantrel::d3drm
