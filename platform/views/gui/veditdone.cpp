#include "platform/views/gui/veditdone.h"

#include <QLineEdit>

#include "platform/views/gui/detail/guiprivate.h"
#include "platform/views/gui/veditline.h"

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
