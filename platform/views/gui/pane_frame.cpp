/*
 * Draws a thin border and, for a captioned pane, a title bar around a client widget, and keeps the
 * client fitted inside them. Both setClient and resizeEvent place the client by clientRect, which
 * uses the same border and caption heights as paintEvent, so picture and client stay in step. An
 * event filter on the client reports its focus changes, because the title bar's colours follow
 * them.
 */
#include "platform/views/gui/detail/pane_frame.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>

namespace vantrel::gui {

namespace {
// The title bar is drawn by the style as an MDI sub-window's, with its
// label only.
QStyleOptionTitleBar TitleOption(const QWidget* frame, const QWidget* client, int width,
                                 int height) {
    QStyleOptionTitleBar o;
    o.initFrom(frame);
    o.rect = QRect(0, 0, width, height);
    o.text = frame->windowTitle();
    o.subControls = QStyle::SC_TitleBarLabel;
    o.titleBarFlags = Qt::SubWindow | Qt::WindowTitleHint;
    o.state |= QStyle::State_Raised;
    // Active while the pane has the keyboard focus, as a sub-window is.
    const bool active = client && client->hasFocus();
    o.titleBarState = active ? Qt::WindowActive : Qt::WindowNoState;
    if (active)
        o.state |= QStyle::State_Active;
    else
        o.state &= ~QStyle::State_Active;
    // initFrom took the colours from the frame's window, which can be active while this pane lacks
    // the focus, so the group is set again.
    o.palette.setCurrentColorGroup(active ? QPalette::Active : QPalette::Inactive);
    return o;
}
}  // namespace

PaneFrame::PaneFrame(QWidget* parent, bool caption) : QWidget(parent), caption_(caption) {}

void PaneFrame::setClient(QWidget* client) {
    if (client_) client_->removeEventFilter(this);
    client_ = client;
    if (!client_) return;
    client_->setParent(this);
    client_->installEventFilter(this);
    client_->setGeometry(clientRect(size()));
    // setParent hides a widget, so it has to be shown again.
    client_->show();
}

int PaneFrame::captionHeight() const {
    if (!caption_) return 0;
    // The height is what is being asked for, so the option gets 0.
    QStyleOptionTitleBar o = TitleOption(this, client_, width(), 0);
    return style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, this);
}

// Without a caption, 100 x 80 gives (1, 1, 98, 78); a frame smaller than its edges gives a size of
// 0, not a negative one.
QRect PaneFrame::clientRect(const QSize& size) const {
    const int b = borderWidth(), top = b + captionHeight();
    return QRect(b, top, std::max(size.width() - 2 * b, 0), std::max(size.height() - top - b, 0));
}

bool PaneFrame::event(QEvent* e) {
    if (e->type() == QEvent::WindowTitleChange || e->type() == QEvent::StyleChange ||
        e->type() == QEvent::PaletteChange)
        update();
    return QWidget::event(e);
}

bool PaneFrame::eventFilter(QObject* watched, QEvent* e) {
    // Focus changes only the title bar, so just the strip above the client is repainted.
    if (watched == client_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        update(0, 0, width(), borderWidth() + captionHeight());
    return QWidget::eventFilter(watched, e);
}

void PaneFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int b = borderWidth(), h = captionHeight();
    p.setPen(palette().color(QPalette::Dark));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel beyond the given size, hence the - 1.
    p.drawRect(0, 0, width() - 1, height() - 1);
    if (h <= 0) return;
    QStyleOptionTitleBar o = TitleOption(this, client_, width() - 2 * b, h);
    p.translate(b, b);
    style()->drawComplexControl(QStyle::CC_TitleBar, &o, &p, this);
}

void PaneFrame::resizeEvent(QResizeEvent*) {
    if (client_) client_->setGeometry(clientRect(size()));
}

void PaneFrame::mousePressEvent(QMouseEvent* e) {
    // QWidget's own handler ignores a press, and Qt would then offer it to the parent.
    e->accept();
}

void PaneFrame::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}

void PaneFrame::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
}

}  // namespace vantrel::gui
