/*
 * Copies a rectangle of one port's picture to another port, scaling it when the sizes differ.
 * stretch() opens whichever ports are closed, then draws the source's QImage with the
 * destination's QPainter.
 */
#include "platform/views/gui/v_bit_bltr.h"

#include <QPainter>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_port.h"

VANTREL_DEFINE_UNSTORED_CLASS(VBitBltr, VObject)

bool VBitBltr::stretch(int xs, int ys, int ws, int hs, int xd, int yd, int wd, int hd) {
    if (!source_ || !destination_) return false;
    // Ports opened here are closed again on the way out.
    struct Opened {
        VPort* port;
        bool mine;
        explicit Opened(VPort* p) : port(p), mine(!p->isOpen()) {
            if (mine && !port->open()) port = nullptr;
        }
        ~Opened() {
            if (port && mine) port->close();
        }
        Opened(const Opened&) = delete;
        Opened& operator=(const Opened&) = delete;
    };
    Opened dst(destination_);
    if (!dst.port) return false;
    // If both pointers name one port, it is already open by now, so this guard leaves the closing
    // to dst.
    Opened src(source_);
    if (!src.port) return false;
    const QImage* image = vantrel::gui::portImage(*source_);
    QPainter* painter = vantrel::gui::portPainter(*destination_);
    if (!image || !painter || ws == 0 || hs == 0 || wd == 0 || hd == 0) return true;
    // A copy onto itself works from a snapshot.
    QImage snapshot;
    // Drawing an image onto itself could read pixels already overwritten. The snapshot holds just
    // the source rectangle, so a source at (40, 10) is then read from (0, 0).
    if (vantrel::gui::portImage(*destination_) == image) {
        snapshot = image->copy(QRect(xs, ys, ws, hs));
        image = &snapshot;
        xs = ys = 0;
    }
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QRect(xd, yd, wd, hd), *image, QRect(xs, ys, ws, hs));
    painter->restore();
    return true;
}
