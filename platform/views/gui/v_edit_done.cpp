#include "platform/views/gui/v_edit_done.h"

#include <QLineEdit>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_edit_line.h"

using namespace vantrel::gui;

void uponEditingDone(VEditLine* edit, std::function<void()> done) {
    if (!edit) return;
    auto* line = qobject_cast<QLineEdit*>(widgetOf(edit));
    if (!line) return;
    // The receiver is the edit object's own context, so no call reaches a
    // deleted object.
    QObject::connect(line, &QLineEdit::editingFinished, edit->impl()->context.get(),
                     [done = std::move(done)] {
                         if (done) done();
                     });
}
