/*
 * Draws lines, shapes, text and bitmaps through one QPainter onto a window's backing image, a
 * bitmap or a printer. Pen, brush, font and modes are kept in the port, so they can be set before
 * open(), which hands them to the painter through apply(). Drawing calls do nothing on a closed
 * port. On a window, each one first reports its rectangle through drawnOver(); close() then asks
 * the widget to repaint that area, unless a paint is running. open() and close() also keep the
 * window's count of open ports.
 */
#include "platform/views/gui/v_port.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/printer_data.h"
#include "platform/views/gui/detail/shaped_text.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_printer.h"
#include "platform/views/gui/v_window.h"

namespace vantrel::gui {
struct PortData {
    QPainter painter;
    // Not owned: the window's backing image or the bitmap's image. It stays null for a printer
    // port, even an open one.
    QImage* target = nullptr;
    // What a window port drew since it opened, shown when it closes outside
    // a paint; everything when a raw painter was handed out.
    QRect drawn;
    // Outweighs drawn in close(), where the whole widget is then updated.
    bool drawnAll = false;
};
}  // namespace vantrel::gui

using namespace vantrel::gui;

// Settles the whole window first, which target() does not do. An open printer port also gives
// null.
const QImage* PortAccess::image(const VPort& port) {
    if (!port.isOpen()) return nullptr;
    if (port.window_) port.window_->impl()->settleAll();
    return port.d_->target;
}

QImage* PortAccess::target(const VPort& port) {
    return port.isOpen() ? port.d_->target : nullptr;
}

// What the caller draws with this painter cannot be tracked, so the whole window counts as drawn
// and nothing stays mirrored.
QPainter* PortAccess::painter(VPort& port) {
    if (!port.isOpen()) return nullptr;
    port.d_->drawnAll = true;
    if (port.window_) {
        port.window_->impl()->settleAll();
        port.window_->impl()->mirrored = QRegion();
    }
    return &port.d_->painter;
}

// Read-only access, so unlike painter() it marks nothing as drawn.
const QPainter* PortAccess::state(const VPort& port) {
    return port.isOpen() ? &port.d_->painter : nullptr;
}

WindowImpl* PortAccess::window(const VPort& port) {
    return port.isOpen() && port.window_ ? port.window_->impl() : nullptr;
}

// Only enlarges the area that close() will update; it neither settles the window nor changes what
// is mirrored.
void PortAccess::drawn(VPort& port, const QRect& r) {
    if (port.isOpen()) port.d_->drawn |= r;
}

namespace {
// Drawing over a part of a window: that part is shown from the backing
// image again, at the end of the paint or when the port closes.
void drawnOver(VWindow* window, PortData& d, const QRect& r) {
    if (!window) return;
    // The union is one bounding rectangle: 10 by 10 areas at (0,0) and (90,90) become a single 100
    // by 100 area.
    d.drawn |= r;
    WindowImpl* im = window->impl();
    im->settle(r);
    if (!im->mirrored.isEmpty()) im->mirrored -= r;
}

// The rectangle a line or outline of the pen may touch.
QRect penBounds(int x1, int y1, int x2, int y2, const VPen& pen) {
    // The extra pixel covers rounding at the edges. A pen of width 3 gives a margin of 4, so a
    // line from (10,20) to (50,20) reports x 6 to 54 and y 16 to 24. Sorting the ends lets lines
    // run in either direction.
    const int m = std::max(1, pen.width()) + 1;
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                 QPoint(std::max(x1, x2), std::max(y1, y2)))
        .adjusted(-m, -m, m, m);
}

QPainter::CompositionMode modeOf(VPort::Rop r) {
    switch (r) {
        case VPort::xorPen:
            return QPainter::RasterOp_SourceXorDestination;
        case VPort::notXorPen:
            return QPainter::RasterOp_NotSourceXorDestination;
        case VPort::maskNotPen:
            return QPainter::RasterOp_NotSourceAndDestination;
        case VPort::mergePen:
            return QPainter::RasterOp_SourceOrDestination;
        case VPort::maskPen:
            return QPainter::RasterOp_SourceAndDestination;
        // Takes in copy too, so as a drawing mode it blends by alpha; drawBitmap() treats copy
        // differently.
        default:
            return QPainter::CompositionMode_SourceOver;
    }
}

QPen toQPen(const VPen& p) {
    // Must return before the switch below, whose default would turn this style into a solid line.
    if (p.style() == VPen::none) return QPen(Qt::NoPen);
    QPen q(toQColor(p.color()));
    // Width 1 draws cosmetic lines; flat caps leave out the last pixel.
    q.setWidth(p.width() <= 1 ? 0 : p.width());
    q.setCapStyle(Qt::FlatCap);
    q.setJoinStyle(Qt::MiterJoin);
    switch (p.style()) {
        case VPen::dash:
            q.setStyle(Qt::DashLine);
            break;
        case VPen::dot:
            q.setStyle(Qt::DotLine);
            break;
        case VPen::dashDot:
            q.setStyle(Qt::DashDotLine);
            break;
        default:
            q.setStyle(Qt::SolidLine);
            break;
    }
    return q;
}

QBrush toQBrush(const VBrush& b) {
    switch (b.style()) {
        case VBrush::none:
            return QBrush(Qt::NoBrush);
        case VBrush::diagonalCross:
            return QBrush(toQColor(b.color()), Qt::DiagCrossPattern);
        case VBrush::pattern:
            // A pattern brush with no usable bitmap falls back to a plain fill in its colour.
            if (b.patternBitmap() && !b.patternBitmap()->isEmpty())
                return QBrush(b.patternBitmap()->data()->image);
            return QBrush(toQColor(b.color()));
        default:
            return QBrush(toQColor(b.color()));
    }
}
}  // namespace

// The port keeps a bare pointer to its target, and close() uses it again, so the target must
// outlive an open port.
VPort::VPort(VWindow* window) : window_(window), d_(std::make_unique<PortData>()) {}
VPort::VPort(VBitMap* bitmap) : bitmap_(bitmap), d_(std::make_unique<PortData>()) {}
VPort::VPort(VPrinter* printer) : printer_(printer), d_(std::make_unique<PortData>()) {}

VPort::~VPort() {
    close();
}

// Opening an open port succeeds and changes nothing. A false result leaves the port closed, with
// its stored settings intact for another try.
bool VPort::open() {
    if (isOpen()) return true;
    if (printer_) {
        if (!d_->painter.begin(&printer_->data()->printer)) return false;
        printer_->started();
        d_->painter.setRenderHint(QPainter::Antialiasing, false);
        d_->painter.setRenderHint(QPainter::TextAntialiasing, true);
        apply();
        return true;
    }
    QImage* target = nullptr;
    WindowImpl* im = nullptr;
    if (window_) {
        im = window_->impl();
        if (!im->widget || !im->drawable) return false;
        im->syncBacking();
        // What is drawn outside a paint is kept in the window's own picture,
        // with whatever paint was waiting run into it first.
        if (!im->inPaint) {
            im->backgroundOnly = false;
            paintBeforeShown(window_);
        }
        target = &im->backing;
    } else if (bitmap_) {
        if (bitmap_->isEmpty()) return false;
        target = &bitmap_->data()->image;
    }
    if (!target || target->isNull()) return false;
    if (!d_->painter.begin(target)) return false;
    d_->target = target;
    d_->painter.setRenderHint(QPainter::Antialiasing, false);
    d_->painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (im) {
        // Counted only after begin() has succeeded. close() returns early on a port that is not
        // open, so a failed open() cannot unbalance the count.
        ++im->openPorts;
        // Within a paint, drawing starts out limited to the region being painted; removeClip()
        // returns to this same region.
        if (im->inPaint) d_->painter.setClipRegion(im->paintClip);
    }
    apply();
    return true;
}

void VPort::close() {
    if (!isOpen()) return;
    d_->painter.end();
    d_->target = nullptr;
    if (window_) {
        WindowImpl* im = window_->impl();
        --im->openPorts;
        // Outside a paint the new pixels are shown at once.
        if (!im->inPaint && im->widget) {
            // update() queues a paint event, and Qt merges several of them into one. A port that
            // drew nothing asks for no repaint.
            if (d_->drawnAll)
                im->widget->update();
            else if (!d_->drawn.isEmpty())
                im->widget->update(d_->drawn);
        }
    }
    // A port can be opened again, so the next round must not inherit this area.
    d_->drawn = QRect();
    d_->drawnAll = false;
}

bool VPort::isOpen() const {
    return d_->painter.isActive();
}

// Hands over all stored settings at once after begin(), which starts the painter with defaults.
// The text colour is missing on purpose: textOut() and textInRect() set it as the pen themselves.
void VPort::apply() {
    if (!isOpen()) return;
    QPainter& p = d_->painter;
    p.setCompositionMode(modeOf(rop_));
    p.setPen(toQPen(pen_));
    p.setBrush(toQBrush(brush_));
    p.setFont(toQFont(font_));
    p.setBackgroundMode(opaque_ ? Qt::OpaqueMode : Qt::TransparentMode);
    p.setBackground(QBrush(toQColor(backColor_)));
}

// Each setter hands the painter only what it changed: converting the font
// and the pens again for every symbol of a list costs more than drawing it.
void VPort::setPen(const VPen& pen) {
    pen_ = pen;
    if (isOpen()) d_->painter.setPen(toQPen(pen_));
}
void VPort::setBrush(const VBrush& brush) {
    brush_ = brush;
    if (isOpen()) d_->painter.setBrush(toQBrush(brush_));
}
void VPort::setFont(const VFont& font) {
    font_ = font;
    if (isOpen()) d_->painter.setFont(toQFont(font_));
}
void VPort::setRop(Rop rop) {
    rop_ = rop;
    if (isOpen()) d_->painter.setCompositionMode(modeOf(rop_));
}
void VPort::setOpaque(bool opaque) {
    opaque_ = opaque;
    if (isOpen()) d_->painter.setBackgroundMode(opaque_ ? Qt::OpaqueMode : Qt::TransparentMode);
}
void VPort::setTextColor(const VColor& c) {
    textColor_ = c;
}
void VPort::setBackColor(const VColor& c) {
    backColor_ = c;
    if (isOpen()) d_->painter.setBackground(QBrush(toQColor(backColor_)));
}

// Unlike pen or brush, the clip is not stored: on a closed port the call has no effect, and a
// later open() starts without it.
void VPort::setClip(const VRect& r) {
    if (isOpen()) d_->painter.setClipRect(QRect(r.left, r.top, r.width(), r.height()));
}

void VPort::removeClip() {
    if (!isOpen()) return;
    if (window_ && window_->impl()->inPaint)
        d_->painter.setClipRegion(window_->impl()->paintClip);
    else
        d_->painter.setClipping(false);
}

void VPort::moveTo(int x, int y) {
    curX_ = x;
    curY_ = y;
}

// The current position moves even when nothing is drawn, as with a closed port or a pen of style
// none.
void VPort::lineTo(int x, int y) {
    line(curX_, curY_, x, y);
    curX_ = x;
    curY_ = y;
}

void VPort::line(int x1, int y1, int x2, int y2) {
    if (!isOpen() || pen_.style() == VPen::none) return;
    // As the last pixel of a line is left out, a line from a point to itself covers nothing and
    // reports no area.
    if (x1 == x2 && y1 == y2) return;
    drawnOver(window_, *d_, penBounds(x1, y1, x2, y2, pen_));
    d_->painter.drawLine(x1, y1, x2, y2);
}

// Leaves the current position at the last point; a single point only moves it.
void VPort::polyline(const std::vector<VPixel>& pts) {
    if (pts.empty()) return;
    moveTo(pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i) lineTo(pts[i].x, pts[i].y);
}

void VPort::polygon(const std::vector<VPixel>& pts) {
    if (!isOpen() || pts.size() < 2) return;
    QPolygon poly;
    for (const VPixel& p : pts) poly << QPoint(p.x, p.y);
    // The interior is filled without a pen, because the outline below has to go through line() and
    // its rules.
    if (brush_.style() != VBrush::none) {
        drawnOver(window_, *d_, poly.boundingRect().adjusted(-1, -1, 1, 1));
        QPainter& p = d_->painter;
        p.save();
        p.setPen(Qt::NoPen);
        p.drawPolygon(poly);
        p.restore();
    }
    if (pen_.style() != VPen::none) {
        // Repeating the first point adds the closing edge: three points become four and give three
        // lines. The current position ends at the first point.
        std::vector<VPixel> closed = pts;
        closed.push_back(pts.front());
        polyline(closed);
    }
}

// The frame goes over the fill, so the order matters. Right and bottom lie just outside the
// rectangle, as in the other calls that take a VRect.
void VPort::rectangle(const VRect& r) {
    if (!isOpen() || r.isEmpty()) return;
    if (brush_.style() != VBrush::none) fillRect(r, brush_);
    if (pen_.style() != VPen::none) frameRect(r, pen_);
}

void VPort::ellipse(const VRect& r) {
    if (!isOpen() || r.isEmpty()) return;
    drawnOver(window_, *d_, penBounds(r.left, r.top, r.right, r.bottom, pen_));
    // Qt's outline reaches one pixel beyond the given size. For a rectangle from 0 to 10 the size
    // passed is 9, so a thin outline ends at pixel 9, inside the rectangle.
    d_->painter.drawEllipse(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
}

void VPort::fillRect(const VRect& r, const VColor& c) {
    fillRect(r, VBrush(c));
}

// Uses the brush passed in, not the stored one, but the current drawing mode and clip still apply.
void VPort::fillRect(const VRect& r, const VBrush& b) {
    if (!isOpen() || r.isEmpty() || b.style() == VBrush::none) return;
    drawnOver(window_, *d_, QRect(r.left, r.top, r.width(), r.height()));
    d_->painter.fillRect(QRect(r.left, r.top, r.width(), r.height()), toQBrush(b));
}

void VPort::frameRect(const VRect& r, const VPen& pen) {
    if (!isOpen() || r.isEmpty() || pen.style() == VPen::none) return;
    int w = std::max(1, pen.width());
    // A solid frame is four fills, with the sides fitted between top and bottom. For 0 to 10 and
    // width 2, the top covers rows 0 to 1, the bottom 8 to 9 and the sides 2 to 7, so no corner is
    // painted twice, which would show in an xor mode. The min and max keep a wide pen inside a
    // small rectangle.
    if (pen.style() == VPen::solid) {
        VBrush b(pen.color());
        fillRect(VRect(r.left, r.top, r.right, std::min(r.bottom, r.top + w)), b);
        fillRect(VRect(r.left, std::max(r.top, r.bottom - w), r.right, r.bottom), b);
        fillRect(VRect(r.left, r.top + w, std::min(r.right, r.left + w), r.bottom - w), b);
        fillRect(VRect(std::max(r.left, r.right - w), r.top + w, r.right, r.bottom - w), b);
        return;
    }
    // Broken styles need real lines, and line() reads pen_, so the pen is swapped in and put back.
    // This path also moves the current position to the top left corner.
    VPen saved = pen_;
    setPen(pen);
    polyline({{r.left, r.top},
              {r.right - 1, r.top},
              {r.right - 1, r.bottom - 1},
              {r.left, r.bottom - 1},
              {r.left, r.top}});
    setPen(saved);
}

// Each step draws a ring one pixel further in and stops once the rectangle is used up. The order
// settles the corners: the top right keeps tl, since the right side starts one row lower, while
// the bottom left ends up as br, which is drawn later.
void VPort::bevel(const VRect& r, const VColor& tl, const VColor& br, int width) {
    for (int i = 0; i < width; ++i) {
        VRect e(r.left + i, r.top + i, r.right - i, r.bottom - i);
        if (e.isEmpty()) break;
        fillRect(VRect(e.left, e.top, e.right, e.top + 1), tl);
        fillRect(VRect(e.left, e.top, e.left + 1, e.bottom), tl);
        fillRect(VRect(e.left, e.bottom - 1, e.right, e.bottom), br);
        fillRect(VRect(e.right - 1, e.top + 1, e.right, e.bottom), br);
    }
}

void VPort::setPixel(int x, int y, const VColor& c) {
    fillRect(VRect(x, y, x + 1, y + 1), c);
}

VColor VPort::pixel(int x, int y) const {
    if (window_) {
        // A closed port has not run the waiting paint as open() does, so it is run here before the
        // backing image is read.
        if (!isOpen()) paintBeforeShown(window_);
        window_->impl()->settle(QRegion(x, y, 1, 1));
    }
    const QImage* img = d_->target;
    if (!img) {
        if (window_)
            img = &window_->impl()->backing;
        else if (bitmap_)
            img = &bitmap_->data()->image;
    }
    // A point outside the image gives a default colour, as does a printer port, which has no image
    // to read.
    if (!img || !img->valid(x, y)) return VColor();
    return fromQColor(img->pixelColor(x, y));
}

// The y given is the top of the text, not its baseline; the ascent is added only to place the
// glyph bounds.
void VPort::textOut(int x, int y, const std::string& text) {
    if (!isOpen()) return;
    QPainter& p = d_->painter;
    p.save();
    p.setPen(toQColor(textColor_));
    const ShapedText shaped = shapedText(font_, text);
    const int m = shaped.height;
    const QRect box(x, y, shaped.advance, shaped.height);
    // Glyphs can reach beyond their advance box, so both areas are joined and widened by one text
    // height on each side.
    drawnOver(window_, *d_,
              box.united(shaped.bounds.translated(x, y + shaped.ascent)).adjusted(-m, -m, m, m));
    // The background is filled here over the whole box, so the painter's own opaque mode is turned
    // off for the text; restore() brings it back.
    if (opaque_) p.fillRect(box, toQColor(backColor_));
    p.setBackgroundMode(Qt::TransparentMode);
    p.drawStaticText(x, y, shaped.text);
    p.restore();
}

void VPort::textInRect(const VRect& r, const std::string& text, int align) {
    if (!isOpen()) return;
    QPainter& p = d_->painter;
    p.save();
    p.setPen(toQColor(textColor_));
    int flags = Qt::TextSingleLine;
    // If several flags are set, right wins over center and, below, vcenter over bottom. With none
    // of them the text sits at the top left.
    flags |= (align & right) ? Qt::AlignRight : (align & center) ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= (align & vcenter)  ? Qt::AlignVCenter
             : (align & bottom) ? Qt::AlignBottom
                                : Qt::AlignTop;
    QRect qr(r.left, r.top, r.width(), r.height());
    drawnOver(window_, *d_, qr);
    // Intersecting keeps a clip that is already set in force. It also holds the text within qr,
    // which is why reporting qr alone is enough.
    p.setClipRect(qr, Qt::IntersectClip);
    QString s = toQString(text);
    if (align & endEllipsis) s = QFontMetrics(p.font()).elidedText(s, Qt::ElideRight, qr.width());
    p.drawText(qr, flags, s);
    p.restore();
}

// Measures with the same shaping as textOut(), so the result matches the box drawn there. It works
// on a closed port too.
void VPort::textExtent(const std::string& text, int& w, int& h) const {
    VNotifier::instance();
    const ShapedText shaped = shapedText(font_, text);
    w = shaped.advance;
    h = shaped.height;
}

void VPort::drawBitmap(const VBitMap& bitmap, int x, int y, Rop rop) {
    if (!isOpen() || bitmap.isEmpty()) return;
    drawnOver(window_, *d_, QRect(x, y, bitmap.width(), bitmap.height()));
    QPainter& p = d_->painter;
    // Only the mode changes; a full save would dominate drawing many symbols.
    QPainter::CompositionMode before = p.compositionMode();
    // Here copy replaces the pixels along with their alpha, where modeOf() would blend them.
    p.setCompositionMode(rop == copy ? QPainter::CompositionMode_Source : modeOf(rop));
    p.drawImage(x, y, bitmap.data()->image);
    p.setCompositionMode(before);
}

void VPort::stretchBitmap(const VBitMap& bitmap, const VRect& dst) {
    if (!isOpen() || bitmap.isEmpty() || dst.isEmpty()) return;
    drawnOver(window_, *d_, QRect(dst.left, dst.top, dst.width(), dst.height()));
    QPainter& p = d_->painter;
    p.save();
    // Ignores the port's drawing mode and always replaces the pixels. Without smoothing, scaling
    // repeats or drops source pixels and mixes no new colours.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(dst.left, dst.top, dst.width(), dst.height()), bitmap.data()->image);
    p.restore();
}
