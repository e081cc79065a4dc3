#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/views/gui/v_brush.h"
#include "platform/views/v_color.h"
#include "platform/views/gui/v_font.h"
#include "platform/views/gui/v_pen.h"
#include "platform/views/gui/v_rect.h"

class VWindow;
class VBitMap;
class VPrinter;

namespace vantrel::gui {
struct PortData;
struct PortAccess;
}  // namespace vantrel::gui

// A drawing port on a window or a bitmap. A window port draws into the
// window's backing image at any time (inside a paint or not) and the window
// shows it; ports opened during a paint are clipped to the paint's area.
// Lines leave out their last pixel and rectangles their right and bottom
// edges, so that XOR drawing meets itself without gaps or double pixels.
class VPort {
  public:
    // Raster operations of pens, brushes and bitmaps.
    enum Rop {
        copy,        // the source
        xorPen,      // source XOR screen
        notXorPen,   // NOT (source XOR screen)
        maskNotPen,  // screen AND NOT source
        mergePen,    // screen OR source
        maskPen,     // screen AND source
    };
    enum TextAlign {
        left = 0,
        center = 1,
        right = 2,
        top = 0,
        vcenter = 4,
        bottom = 8,
        // A text wider than the rectangle is cut at its end with an
        // ellipsis, so that it still reads from its first letter.
        endEllipsis = 16,
    };

    explicit VPort(VWindow* window);
    explicit VPort(VBitMap* bitmap);
    // On a printer: opening starts the job on its first page, closing ends
    // it.
    explicit VPort(VPrinter* printer);
    ~VPort();
    VPort(const VPort&) = delete;
    VPort& operator=(const VPort&) = delete;

    // Opens the port; false when there is nothing to draw into.
    bool open();
    void close();
    bool isOpen() const;

    // --- state
    void setPen(const VPen& pen);
    void setBrush(const VBrush& brush);
    void setFont(const VFont& font);
    void setRop(Rop rop);
    Rop rop() const { return rop_; }
    // Text background: opaque draws a box of the background colour under
    // the text.
    void setOpaque(bool opaque);
    void setTextColor(const VColor& c);
    void setBackColor(const VColor& c);
    void setClip(const VRect& r);
    void removeClip();

    // --- drawing
    void moveTo(int x, int y);
    void lineTo(int x, int y);
    void line(int x1, int y1, int x2, int y2);
    void polyline(const std::vector<VPixel>& points);
    // Filled with the brush, outlined with the pen.
    void polygon(const std::vector<VPixel>& points);
    void rectangle(const VRect& r);
    void ellipse(const VRect& r);
    void fillRect(const VRect& r, const VColor& c);
    void fillRect(const VRect& r, const VBrush& b);
    // An outline one pen wide inside the rectangle.
    void frameRect(const VRect& r, const VPen& pen);
    // A bevel: top and left in one colour, bottom and right in the other.
    void bevel(const VRect& r, const VColor& topLeft, const VColor& bottomRight, int width = 1);
    void setPixel(int x, int y, const VColor& c);
    VColor pixel(int x, int y) const;
    // Text with its top-left corner at (x, y).
    void textOut(int x, int y, const std::string& text);
    // One line of text aligned in the rectangle (TextAlign bits), clipped.
    void textInRect(const VRect& r, const std::string& text, int align);
    void textExtent(const std::string& text, int& w, int& h) const;
    // A bitmap at natural size with its top-left corner at (x, y).
    void drawBitmap(const VBitMap& bitmap, int x, int y, Rop rop = copy);
    // A bitmap stretched onto the rectangle.
    void stretchBitmap(const VBitMap& bitmap, const VRect& dst);

  private:
    friend struct vantrel::gui::PortAccess;
    void apply();
    VWindow* window_ = nullptr;
    VBitMap* bitmap_ = nullptr;
    VPrinter* printer_ = nullptr;
    std::unique_ptr<vantrel::gui::PortData> d_;
    VPen pen_;
    VBrush brush_;
    VFont font_;
    Rop rop_ = copy;
    bool opaque_ = false;
    VColor textColor_{0, 0, 0};
    VColor backColor_{255, 255, 255};
    int curX_ = 0, curY_ = 0;
};
