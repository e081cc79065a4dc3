/*
 * Shows a fixed text in a Qt label, placed at a frame under the parent.
 */
#include "platform/views/gui/v_text_box.h"

#include <QLabel>

#include "platform/views/gui/detail/gui_private.h"

using namespace vantrel::gui;

VANTREL_DEFINE_CLASS(VTextBox, VControl)

VTextBox::VTextBox(const VFrame& frame, VWindow* parent, const std::string& text, Align align,
                   int id)
    : VControl(NoNative{}, id) {
    auto* l = new QLabel(toQString(text));
    // The enum picks only the horizontal part; the text is centred vertically in each case.
    l->setAlignment((align == center  ? Qt::AlignHCenter
                     : align == right ? Qt::AlignRight
                                      : Qt::AlignLeft) |
                    Qt::AlignVCenter);
    placeNew(l, frame, parent);
}
