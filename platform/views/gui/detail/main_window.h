#pragma once

// Private: the Qt main window behind application views.

#include <QCloseEvent>
#include <QMainWindow>

class VWindow;

namespace vantrel::gui {

class MainWindow : public QMainWindow {
  public:
    explicit MainWindow(VWindow* owner) : owner_(owner) {}
    void detach() { owner_ = nullptr; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    VWindow* owner_;
};

}  // namespace vantrel::gui
