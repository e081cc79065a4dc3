#include "platform/views/gui/detail/shaped_text.h"

#include <QFontMetrics>
#include <QHash>

#include "platform/views/gui/detail/gui_private.h"

namespace vantrel::gui {

namespace {
// Enough for every label of the largest projects; cleared whole when full.
constexpr qsizetype kMostKept = 16384;
}  // namespace

ShapedText shapedText(const QFont& font, const std::string& text) {
    static QHash<QString, ShapedText> kept;
    const QString s = toQString(text);
    QString key = font.key();
    key += QChar(0);
    key += s;
    auto it = kept.constFind(key);
    if (it != kept.constEnd()) return *it;
    if (kept.size() >= kMostKept) kept.clear();
    QFontMetrics fm(font);
    ShapedText shaped;
    shaped.text.setTextFormat(Qt::PlainText);
    shaped.text.setText(s);
    shaped.text.prepare(QTransform(), font);
    shaped.advance = fm.horizontalAdvance(s);
    shaped.height = fm.height();
    shaped.ascent = fm.ascent();
    shaped.bounds = fm.boundingRect(s);
    kept.insert(key, shaped);
    return shaped;
}

}  // namespace vantrel::gui
