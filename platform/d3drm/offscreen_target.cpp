/*
 * Draws into a framebuffer object on a hidden surface and keeps the result as an image. create()
 * builds the context, surface and framebuffer or gives null. Drawing goes between begin() and
 * end(); present() then copies the framebuffer into last_, and handlePaint() paints that copy
 * without touching OpenGL.
 */
#include "platform/d3drm/detail/offscreen_target.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_port.h"

namespace vantrel::d3drm {

OffscreenTarget::OffscreenTarget(int w, int h) : RenderTarget(w, h) {}

std::unique_ptr<OffscreenTarget> OffscreenTarget::create(int w, int h) {
    std::unique_ptr<OffscreenTarget> t(new OffscreenTarget(w, h));
    t->context_ = std::make_unique<QOpenGLContext>();
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    t->context_->setFormat(format);
    if (!t->context_->create()) return nullptr;
    t->surface_ = std::make_unique<QOffscreenSurface>();
    // Takes the format the context really got, which may differ from the one asked for.
    t->surface_->setFormat(t->context_->format());
    t->surface_->create();
    if (!t->surface_->isValid() || !t->context_->makeCurrent(t->surface_.get())) return nullptr;
    QOpenGLFramebufferObjectFormat fboFormat;
    fboFormat.setAttachment(QOpenGLFramebufferObject::Depth);
    // Needs the context to be current, hence makeCurrent() above and doneCurrent() after the
    // check.
    t->fbo_ = std::make_unique<QOpenGLFramebufferObject>(QSize(w, h), fboFormat);
    bool ok = t->fbo_->isValid();
    t->context_->doneCurrent();
    if (!ok) return nullptr;
    t->last_ = QImage(w, h, QImage::Format_RGB32);
    // A paint before the first present() shows black.
    t->last_.fill(Qt::black);
    return t;
}

OffscreenTarget::~OffscreenTarget() {
    // The renderer belongs to the base class, which is destroyed after context_; it is dropped
    // here while its context can still be made current.
    if (context_ && surface_ && context_->makeCurrent(surface_.get())) {
        dropRenderer();
        fbo_.reset();
        context_->doneCurrent();
    }
}

bool OffscreenTarget::begin() {
    if (!context_->makeCurrent(surface_.get())) return false;
    fbo_->bind();
    return true;
}

void OffscreenTarget::end() {
    fbo_->release();
    context_->doneCurrent();
}

void OffscreenTarget::present() {
    if (!begin()) return;
    // OpenGL's first row is the bottom one, so the image is flipped to put the top row first.
    last_ = fbo_->toImage(true).convertToFormat(QImage::Format_RGB32);
    end();
}

void OffscreenTarget::handlePaint(VPort* port) {
    if (QPainter* p = port ? gui::portPainter(*port) : nullptr) p->drawImage(0, 0, last_);
}

}  // namespace vantrel::d3drm
