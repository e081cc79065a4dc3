#pragma once

// Private to platform/views/gui: the layout of a line of text in a font,
// shaped once and kept, so that labels drawn again and again (a mark's
// name at every paint) are not laid out anew each time. GUI thread only.

#include <QFont>
#include <QRect>
#include <QStaticText>

#include <string>

#include "platform/views/gui/v_font.h"

namespace vantrel::gui {

struct ShapedText {
    QStaticText text;  // plain text, laid out in the font
    int advance = 0;   // the horizontal advance of the whole line
    int height = 0;    // the font's line height
    int ascent = 0;
    QRect bounds;  // the ink's bounding box about the baseline's start
};

// The layout of the text in the font (as toQFont makes it).
ShapedText shapedText(const VFont& font, const std::string& text);

}  // namespace vantrel::gui
