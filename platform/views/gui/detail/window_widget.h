#pragma once

// Private: the Qt widget of plain windows, views and dialogs.

#include <QWidget>

class VWindow;

namespace vantrel::gui {

class WindowWidget : public QWidget {
  public:
    WindowWidget(VWindow* owner, QWidget* parent, Qt::WindowFlags flags = {});
    VWindow* owner() const { return owner_; }
    void detach() { owner_ = nullptr; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    VWindow* owner_;
    int wheelRest_ = 0;
};

// Re-places the children with proportional frames after a resize.
void layoutChildren(VWindow* w);
// Delivers a key press to a window: key(code, character).
bool deliverKey(VWindow* w, QKeyEvent* e);

}  // namespace vantrel::gui
