#pragma once

// Private: the items of a dialog built from a template.

#include <QButtonGroup>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/gui/v_font.h"

namespace vantrel::gui {

struct DialogItem {
    QPointer<QWidget> widget;
    std::string kind;       // the template statement
    std::string className;  // upper case: BUTTON, EDIT, STATIC, ...
    unsigned style = 0;
    bool isDefault = false;
};

struct DialogData {
    std::string templateName;
    std::map<int, DialogItem> items;
    std::vector<QPointer<QWidget>> unnamed;  // items without identifier
    std::vector<std::unique_ptr<QButtonGroup>> radioGroups;
    VFont font;
    int baseX = 6;
    int baseY = 13;
    bool modeless = false;
};

}  // namespace vantrel::gui
