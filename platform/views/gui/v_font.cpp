/*
 * Turns a face name and point size into a Qt font in one of three DejaVu families and measures
 * text with it. The constructors fix the pixel size once through pixelsOf; the measuring calls
 * build a fresh QFont with toQFont, after calling VNotifier::instance(). textExtent takes its
 * numbers from shapedText instead of QFontMetrics.
 */
#include "platform/views/gui/v_font.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>

#include <cctype>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/shaped_text.h"
#include "platform/views/gui/v_notifier.h"

namespace {
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The installed family that stands for a face name of the original
// platform.
QString familyFor(const std::string& face) {
    // Matching ignores case and the fixed-width test comes first, so a name with both "sans" and
    // "mono" gets the mono family. "MS Sans Serif" contains "serif" but also "sans", hence the
    // inner check.
    std::string f = lower(face);
    if (f.find("courier") != std::string::npos || f.find("mono") != std::string::npos ||
        f == "fixedsys" || f == "terminal")
        return "DejaVu Sans Mono";
    if (f.find("times") != std::string::npos || f.find("serif") != std::string::npos)
        return f.find("sans") != std::string::npos ? "DejaVu Sans" : "DejaVu Serif";
    return "DejaVu Sans";
}

// Points to the character height in pixels at 96 dots per inch.
int pixelsOf(int points) {
    // Adding 36, half of 72, rounds to the nearest pixel: 8 points give 804 / 72 = 11. Zero or
    // negative sizes get the same 11.
    return points <= 0 ? 11 : (points * 96 + 36) / 72;
}
}  // namespace

namespace vantrel::gui {
QFont toQFont(const VFont& f) {
    QFont q(familyFor(f.face()));
    q.setPixelSize(std::max(1, f.pixelSize()));
    q.setBold(f.bold());
    q.setItalic(f.italic());
    q.setStyleStrategy(QFont::PreferAntialias);
    return q;
}
}  // namespace vantrel::gui

VFont::VFont() : face_("MS Sans Serif"), pointSize_(8), pixelSize_(pixelsOf(8)) {}

VFont::VFont(const std::string& face, int pointSize, bool bold, bool italic)
    : face_(face),
      pointSize_(pointSize),
      pixelSize_(pixelsOf(pointSize)),
      bold_(bold),
      italic_(italic) {}

std::string VFont::resolvedFamily() const {
    VNotifier::instance();
    QFontInfo info(vantrel::gui::toQFont(*this));
    return info.family().toStdString();
}

int VFont::height() const {
    VNotifier::instance();
    return QFontMetrics(vantrel::gui::toQFont(*this)).height();
}

int VFont::averageCharWidth() const {
    VNotifier::instance();
    // As the dialog manager measures it: the mean width of the 52 letters.
    QFontMetrics fm(vantrel::gui::toQFont(*this));
    // Dividing by 26 and then halving with + 1 rounds the mean up at a half: 390 pixels give 15,
    // then 8.
    int w = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return (w / 26 + 1) / 2;
}

void VFont::textExtent(const std::string& text, int& w, int& h) const {
    VNotifier::instance();
    const vantrel::gui::ShapedText shaped = vantrel::gui::shapedText(*this, text);
    w = shaped.advance;
    h = shaped.height;
}
