#include "platform/imagelib/gui/image_draw.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/imagelib/imagelib.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_view.h"

namespace t = vantrel::testing;

namespace {

constexpr int kW = 160, kH = 120;

// A window that paints a photograph, then marks over it as the photo
// windows do: a line, a filled box, text, and an XOR outline.
class PhotoScene : public VView {
  public:
    PhotoScene(VWindow* parent, int handle)
        : VView(VFrame(0, 0, kW, kH), parent), handle_(handle) {}
    int paint() override {
        VPort p(this);
        if (!p.open()) return 0;
        imagelib::draw(handle_, p, 0, 0, kW, kH);
        if (!marks) return 1;
        p.setPen(VPen(VColor(255, 0, 0)));
        p.line(10, 100, 150, 20);
        p.fillRect(VRect(30, 30, 42, 42), VColor(0, 255, 0));
        p.setTextColor(VColor(255, 255, 0));
        p.textOut(60, 70, "P17");
        p.setRop(VPort::xorPen);
        p.setPen(VPen(VColor(255, 255, 255)));
        p.polyline({{5, 5}, {120, 5}, {120, 90}, {5, 90}, {5, 5}});
        return 1;
    }
    bool marks = true;

  private:
    int handle_;
};

int makePhoto(int bits) {
    const int w = 400, h = 300;
    int handle = imagelib::createBlank(w, h, bits);
    int bw = 0, bh = 0, b = 0;
    unsigned char* block = imagelib::bitmapBlock(handle, bw, bh, b);
    if (!block) return -1;
    const std::size_t stride = ((std::size_t(w) * std::size_t(bits) + 31) / 32) * 4;
    unsigned char* pixels = block + 40 + (bits == 8 ? 1024 : 0);
    for (int y = 0; y < h; ++y)
        for (std::size_t i = 0; i < stride; ++i)
            pixels[std::size_t(y) * stride + i] = (unsigned char)(i * 7 + std::size_t(y) * 13);
    if (bits == 8) {
        unsigned char table[1024];
        for (int i = 0; i < 256; ++i) {
            table[4 * i] = (unsigned char)i;
            table[4 * i + 1] = (unsigned char)(255 - i);
            table[4 * i + 2] = (unsigned char)(i * 3);
            table[4 * i + 3] = 0;
        }
        imagelib::setColorTable(handle, table);
    }
    return handle;
}

// What the screen shows of the window, against its backing image.
int pixelsDiffering(VWindow* window) {
    QWidget* widget = vantrel::gui::widgetOf(window);
    QWidget* top = widget->window();
    const QPoint at = widget->mapTo(top, QPoint(0, 0));
    QImage shown = QGuiApplication::primaryScreen()
                       ->grabWindow(top->winId(), at.x(), at.y(), kW, kH)
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
    // The window's own picture as a reader of it finds it.
    window->impl()->settleAll();
    const QImage& backing = window->impl()->backing;
    if (shown.size() != QSize(kW, kH) || backing.size() != QSize(kW, kH)) return -1;
    int differ = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            differ += (shown.pixel(x, y) & 0xFFFFFFu) != (backing.pixel(x, y) & 0xFFFFFFu);
    return differ;
}

// A photograph of the bits, its current rectangle at (x, y), and its window
// without marks inside a top-level window, shown and painted.
struct ShownScene {
    ShownScene(int bits, int x, int y)
        : handle(makePhoto(bits)), top(VFrame(0, 0, kW + 40, kH + 30), nullptr) {
        if (handle < 0 || imagelib::setRect(handle, x, y, kW, kH) != 0) return;
        scene = new PhotoScene(&top, handle);
        scene->setFrame(VFrame(20, 15, kW, kH));
        scene->marks = false;
        top.show();
        shown = t::waitShown(&top);
        t::drain();
    }
    int handle;
    VWindow top;
    PhotoScene* scene = nullptr;
    bool shown = false;
};

}  // namespace

// The screen shows the window's own picture after every kind of repaint:
// whole, part of the window, the photograph moved under the marks, and
// without marks; for photographs of 24 and 8 bits, at 1:1 and zoomed.
TEST(ImageDraw, TheScreenShowsTheBackingImageAfterEachRepaint) {
    struct Case {
        int bits, sx, sy, sw, sh;
    } cases[] = {{24, 20, 10, kW, kH},
                 {24, 7, 3, kW / 2, kH / 3},
                 {8, 0, 0, kW, kH},
                 {8, 50, 40, kW * 2, kH * 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits * 1000 + c.sw);
        int handle = makePhoto(c.bits);
        ASSERT_GE(handle, 0);
        ASSERT_EQ(imagelib::setRect(handle, c.sx, c.sy, c.sw, c.sh), 0);
        VWindow top(VFrame(0, 0, kW + 40, kH + 30), nullptr);
        auto* scene = new PhotoScene(&top, handle);
        scene->setFrame(VFrame(20, 15, kW, kH));
        top.show();
        ASSERT_TRUE(t::waitShown(&top));
        t::drain();
        EXPECT_EQ(pixelsDiffering(scene), 0) << "first paint";
        // The line and the text lie where the photograph shows too.
        EXPECT_NE(scene->impl()->backing.pixel(80, 60), scene->impl()->backing.pixel(36, 36));

        imagelib::setRect(handle, c.sx + 3, c.sy + 2, c.sw, c.sh);
        scene->invalidate();
        scene->updateNow();
        EXPECT_EQ(pixelsDiffering(scene), 0) << "whole repaint";

        imagelib::setRect(handle, c.sx + 1, c.sy + 1, c.sw, c.sh);
        scene->invalidateRect(VRect(25, 25, 90, 80));
        scene->updateNow();
        EXPECT_EQ(pixelsDiffering(scene), 0) << "part repaint";

        scene->marks = false;
        scene->invalidate();
        scene->updateNow();
        EXPECT_EQ(pixelsDiffering(scene), 0) << "no marks";
        imagelib::release(handle);
    }
}

// Drawing outside a paint shows what it drew, and only that is shown again:
// a photograph drawn straight into the window, then marks over it.
TEST(ImageDraw, DrawingOutsideAPaintIsShown) {
    ShownScene shown(24, 0, 0);
    ASSERT_TRUE(shown.shown);
    PhotoScene* scene = shown.scene;
    const int handle = shown.handle;
    imagelib::setRect(handle, 30, 20, kW, kH);
    {
        VPort p(scene);
        ASSERT_TRUE(p.open());
        imagelib::draw(handle, p, 0, 0, kW, kH);
    }
    t::drain();
    EXPECT_EQ(pixelsDiffering(scene), 0) << "photograph";
    {
        VPort p(scene);
        ASSERT_TRUE(p.open());
        p.setRop(VPort::xorPen);
        p.setPen(VPen(VColor(255, 255, 255), 3));
        p.line(3, 110, 150, 4);
        p.setRop(VPort::copy);
        p.setTextColor(VColor(0, 0, 255));
        p.textOut(100, 90, "Q");
        p.setBrush(VBrush(VColor(0, 0, 0)));
        p.ellipse(VRect(10, 10, 40, 30));
    }
    t::drain();
    EXPECT_EQ(pixelsDiffering(scene), 0) << "marks";
    imagelib::release(handle);
}

namespace {

// The photograph as a draw outside any window gives it.
QImage drawnAlone(int handle) {
    VBitMap bitmap(kW, kH);
    VPort p(&bitmap);
    if (!p.open()) return QImage();
    imagelib::draw(handle, p, 0, 0, kW, kH);
    p.close();
    return bitmap.data()->image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// A paint writes the photograph to the screen only; the window's own
// picture is filled from it when asked for, after the current rectangle
// moved on, and when the window is shown again without being painted.
TEST(ImageDraw, TheWindowsPictureIsFilledWithThePhotographWhenAskedFor) {
    for (int bits : {24, 8}) {
        SCOPED_TRACE(bits);
        ShownScene shown(bits, 11, 7);
        ASSERT_TRUE(shown.shown);
        PhotoScene* scene = shown.scene;
        const int handle = shown.handle;
        const QImage expected = drawnAlone(handle);
        imagelib::setRect(handle, 40, 30, kW, kH);
        // Shown again from the window's picture, without a paint of its own.
        vantrel::gui::widgetOf(scene)->repaint();
        EXPECT_EQ(pixelsDiffering(scene), 0);
        QImage backing = scene->impl()->backing.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(backing, expected);
        imagelib::release(handle);
    }
}

// A photograph let go before the window's picture was filled is not read:
// that part is white and the window paints itself again.
TEST(ImageDraw, APhotographReleasedBeforeTheFillIsNotRead) {
    ShownScene shown(24, 0, 0);
    ASSERT_TRUE(shown.shown);
    PhotoScene* scene = shown.scene;
    const int handle = shown.handle;
    imagelib::release(handle);
    ASSERT_EQ(imagelib::createBlank(kW, kH, 24), handle) << "the handle is taken again";
    {
        VPort p(scene);
        ASSERT_TRUE(p.open());
        EXPECT_EQ(p.pixel(5, 5), VColor(255, 255, 255));
    }
    EXPECT_FALSE(scene->impl()->dirty.isEmpty()) << "painted again";
    scene->updateNow();
    EXPECT_EQ(pixelsDiffering(scene), 0);
    imagelib::release(handle);
}

namespace {

// The photograph's pixels as a plain QImage, for a bare Qt draw of them:
// 24-bit pixels, or 8-bit ones through their table.
QImage asQImage(int handle) {
    int w = 0, h = 0, bits = 0;
    const unsigned char* block = imagelib::bitmapBlock(handle, w, h, bits);
    QImage out(w, h, QImage::Format_RGB32);
    if (!block || (bits != 24 && bits != 8)) return QImage();
    unsigned char table[1024];
    if (bits == 8 && imagelib::getColorTable(handle, table) != 0) return QImage();
    const std::size_t stride = ((std::size_t(w) * std::size_t(bits) + 31) / 32) * 4;
    const unsigned char* pixels = block + 40 + (bits == 8 ? 1024 : 0);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = pixels + std::size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = bits == 24 ? row + 3 * std::size_t(x) : table + 4 * row[x];
            out.setPixel(x, y, qRgb(p[2], p[1], p[0]));
        }
    }
    return out;
}

// An 8-bit photograph whose table is the grey ramp, as grey photographs read
// from files have it.
int makeGreyPhoto() {
    const int handle = makePhoto(8);
    unsigned char ramp[1024];
    for (int i = 0; i < 256; ++i) {
        ramp[4 * i] = ramp[4 * i + 1] = ramp[4 * i + 2] = (unsigned char)i;
        ramp[4 * i + 3] = 0;
    }
    if (handle >= 0) imagelib::setColorTable(handle, ramp);
    return handle;
}

}  // namespace

namespace {

// Each current rectangle drawn into kW x kH against a bare Qt draw of it.
void drawsEqualABareQtDraw(int handle, const QImage& photo) {
    struct Case {
        int x, y, w, h;  // the current rectangle, drawn into kW x kH
    } cases[] = {{0, 0, 240, 180}, {160, 0, 240, 180}, {0, 0, 320, 240},   {80, 60, 320, 240},
                 {0, 0, 400, 300}, {240, 0, 160, 120}, {317, 0, 83, 61},   {360, 0, 40, 30},
                 {379, 0, 21, 15}, {0, 240, 20, 15},   {200, 100, 80, 60}, {398, 0, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) +
                     "x" + std::to_string(c.h));
        ASSERT_EQ(imagelib::setRect(handle, c.x, c.y, c.w, c.h), 0);
        QImage bare(kW, kH, QImage::Format_RGB32);
        {
            QPainter p(&bare);
            p.drawImage(QRect(0, 0, kW, kH), photo, QRect(c.x, c.y, c.w, c.h));
        }
        const QImage ours = drawnAlone(handle);
        int differ = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                differ += (ours.pixel(x, y) & 0xFFFFFFu) != (bare.pixel(x, y) & 0xFFFFFFu);
        EXPECT_EQ(differ, 0);
    }
}

}  // namespace

// At 1:1, reduced and magnified, the photograph is drawn pixel for pixel as
// a bare Qt draw of the same rectangle, also where the rectangle ends at the
// right edge of the top row, the last bytes of the photograph's pixels (400
// pixels of 24 or 8 bits fill their rows without padding): a colour
// photograph, a grey one, and one of 8 bits with a table of colours.
TEST(ImageDraw, ZoomedDrawsEqualABareQtDraw) {
    for (const char* kind : {"24-bit", "grey", "colour table"}) {
        SCOPED_TRACE(kind);
        const int handle = std::string(kind) == "24-bit" ? makePhoto(24)
                           : std::string(kind) == "grey" ? makeGreyPhoto()
                                                         : makePhoto(8);
        ASSERT_GE(handle, 0);
        const QImage photo = asQImage(handle);
        ASSERT_FALSE(photo.isNull());
        drawsEqualABareQtDraw(handle, photo);
        imagelib::release(handle);
    }
}
