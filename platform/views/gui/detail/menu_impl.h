#pragma once

// Private: the Qt side of menus.

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace vantrel::gui {
struct MenuItemImpl {
    QPointer<QAction> action;
};
struct PopupImpl {
    std::unique_ptr<QMenu> menu;
};
}  // namespace vantrel::gui
