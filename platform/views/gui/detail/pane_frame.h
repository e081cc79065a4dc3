#pragma once

// Private: the outer widget of a child window with a border or a title bar.

#include <QWidget>

namespace vantrel::gui {

// Holds a child window's client widget inside a thin border and, with a
// caption, under a title bar that shows the window title as a sub-window's
// title bar shows it. A press on the title bar is taken here, so it neither
// reaches the client nor the parent.
class PaneFrame : public QWidget {
  public:
    PaneFrame(QWidget* parent, bool caption);
    // The client widget, placed inside the frame from now on.
    void setClient(QWidget* client);
    int captionHeight() const;
    int borderWidth() const { return 1; }
    // The client's rectangle for a frame of this size.
    QRect clientRect(const QSize& size) const;

  protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    QWidget* client_ = nullptr;
    bool caption_;
};

}  // namespace vantrel::gui
