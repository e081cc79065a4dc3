/*
 * Draws through the GL surface widget that belongs to a window: begin makes its context current,
 * end releases it, and present or a paint event just schedules a repaint.
 */
#include "platform/d3drm/detail/widget_target.h"

#include <QOpenGLContext>

#include "platform/views/gui/v_notifier.h"

namespace vantrel::d3drm {

WidgetTarget::WidgetTarget(int w, int h) : RenderTarget(w, h) {}

// Returns null for a missing or hidden window and for a surface without a valid context, so a new
// target starts with a surface it can make current.
std::unique_ptr<WidgetTarget> WidgetTarget::create(QWidget* window, int w, int h) {
    if (!window || !window->isVisible()) return nullptr;
    GLSurfaceWidget* surface = GLSurfaceWidget::of(window, !VNotifier::instance()->paintRect());
    if (!surface || !surface->context() || !surface->context()->isValid()) return nullptr;
    std::unique_ptr<WidgetTarget> t(new WidgetTarget(w, h));
    t->widget_ = surface;
    return t;
}

WidgetTarget::~WidgetTarget() {
    if (widget_) {
        widget_->makeCurrent();
        dropRenderer();
        widget_->doneCurrent();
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

// Without a widget the result is a null QImage.
QImage WidgetTarget::image() {
    return widget_ ? widget_->grabFramebuffer().convertToFormat(QImage::Format_RGB32) : QImage();
}

void WidgetTarget::handlePaint(VPort*) {
    if (widget_) widget_->update();
}

}  // namespace vantrel::d3drm
