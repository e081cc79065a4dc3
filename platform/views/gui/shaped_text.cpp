#include "platform/views/gui/detail/shaped_text.h"

#include <QFontMetrics>

#include <string_view>
#include <unordered_map>

#include "platform/views/gui/detail/gui_private.h"

namespace vantrel::gui {

namespace {
// Enough for every label of the largest projects; cleared whole when full.
constexpr std::size_t kMostKept = 16384;

// The font's own fields and the text: a font's Qt key costs more to make
// than looking the layout up.
std::string keyOf(const VFont& font, const std::string& text) {
    std::string key;
    key.reserve(font.face().size() + text.size() + 8);
    key += font.face();
    key += '\0';
    key += char(font.pixelSize() & 0xff);
    key += char((font.pixelSize() >> 8) & 0xff);
    key += char((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0));
    key += '\0';
    key += text;
    return key;
}
}  // namespace

ShapedText shapedText(const VFont& font, const std::string& text) {
    static std::unordered_map<std::string, ShapedText> kept;
    std::string key = keyOf(font, text);
    auto it = kept.find(key);
    if (it != kept.end()) return it->second;
    if (kept.size() >= kMostKept) kept.clear();
    const QFont qfont = toQFont(font);
    const QString s = toQString(text);
    QFontMetrics fm(qfont);
    ShapedText shaped;
    shaped.text.setTextFormat(Qt::PlainText);
    shaped.text.setText(s);
    shaped.text.prepare(QTransform(), qfont);
    shaped.advance = fm.horizontalAdvance(s);
    shaped.height = fm.height();
    shaped.ascent = fm.ascent();
    shaped.bounds = fm.boundingRect(s);
    return kept.emplace(std::move(key), shaped).first->second;
}

}  // namespace vantrel::gui
