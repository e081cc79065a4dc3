#include "platform/views/gui/v_port.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QPainter>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_view.h"
#include "platform/testing/scripted_user.h"

namespace t = vantrel::testing;

namespace {

// A view that paints a fixed scene: white with a blue box.
class Scene : public VView {
  public:
    explicit Scene(VWindow* parent) : VView(VFrame(0, 0, 120, 80), parent) {}
    int paint() override {
        VPort p(this);
        if (!p.open()) return 0;
        p.fillRect(VRect(0, 0, 120, 80), VColor(255, 255, 255));
        p.fillRect(VRect(10, 10, 50, 40), VColor(0, 0, 255));
        return 1;
    }
};

struct Fixture {
    VWindow top{VFrame(0, 0, 120, 80), nullptr};
    Scene* view = new Scene(&top);
    Fixture() {
        top.show();
        t::drain();
    }
    std::vector<VColor> pixels() {
        VPort p(view);
        std::vector<VColor> out;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) out.push_back(p.pixel(x, y));
        return out;
    }
    // What the screen shows of the view (the X server's own pixels there).
    std::vector<VColor> shown() {
        QWidget* widget = vantrel::gui::widgetOf(view);
        QWidget* window = widget->window();
        const QPoint at = widget->mapTo(window, QPoint(0, 0));
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(window->winId(), at.x(), at.y(), 120, 80)
                                .toImage();
        std::vector<VColor> out;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                out.push_back(vantrel::gui::fromQColor(shot.pixelColor(x, y)));
        return out;
    }
};

}  // namespace

// Drawn at once after the window is shown: a real X server exposes the
// window later, and its first paint must not replace what was drawn.
TEST(VPort, XorDrawingTwiceRestoresThePixelsOutsideAPaint) {
    Fixture f;
    auto before = f.pixels();
    EXPECT_EQ(before[15 * 120 + 15], VColor(0, 0, 255));
    for (int round = 0; round < 2; ++round) {
        VPort p(f.view);
        ASSERT_TRUE(p.open());
        p.setRop(VPort::xorPen);
        p.setPen(VPen(VColor(255, 255, 255)));
        p.polyline({{2, 2}, {100, 2}, {100, 70}, {2, 70}, {2, 2}});
        p.line(0, 0, 119, 79);
        p.setBrush(VBrush(VColor(255, 0, 0)));
        p.setPen(VPen::null());
        p.rectangle(VRect(5, 5, 60, 30));
        p.close();
        t::drain();
        if (round == 0) {
            auto mid = f.pixels();
            EXPECT_NE(mid, before);
            // White XOR white is black; blue XOR red is magenta.
            EXPECT_EQ(mid[2 * 120 + 50], VColor(0, 0, 0));
            EXPECT_EQ(mid[20 * 120 + 20], VColor(255, 0, 255));
            // The polyline's corners are hit once: no gap, no double pixel.
            EXPECT_EQ(mid[2 * 120 + 100], VColor(0, 0, 0));
        }
    }
    EXPECT_EQ(f.pixels(), before);
    ASSERT_TRUE(t::waitShown(&f.top));
    t::drain();
    EXPECT_EQ(f.pixels(), before);
    EXPECT_EQ(f.shown(), before) << "no trail on the screen";
    // The window shows what the port drew, and a repaint of the window
    // comes from paint again.
    std::string path = t::saveWindowPng(&f.top, "vport_xor");
    EXPECT_FALSE(path.empty());
}

TEST(VPort, NotXorTwiceRestoresAndCopyOverwrites) {
    Fixture f;
    auto before = f.pixels();
    for (int i = 0; i < 2; ++i) {
        VPort p(f.view);
        ASSERT_TRUE(p.open());
        p.setRop(VPort::notXorPen);
        p.setPen(VPen(VColor(0, 128, 0), 3));
        p.line(5, 60, 110, 60);
    }
    EXPECT_EQ(f.pixels(), before);
    VPort p(f.view);
    ASSERT_TRUE(p.open());
    p.setPen(VPen(VColor(255, 0, 0)));
    p.line(0, 75, 10, 75);
    EXPECT_EQ(p.pixel(0, 75), VColor(255, 0, 0));
    EXPECT_EQ(p.pixel(9, 75), VColor(255, 0, 0));
    EXPECT_EQ(p.pixel(10, 75), VColor(255, 255, 255)) << "lines leave out their last pixel";
}

TEST(VPort, TextRendersWithRealGlyphs) {
    VFont font("Arial", 12);
    std::string family = font.resolvedFamily();
    ASSERT_FALSE(family.empty()) << "no font installed";
    EXPECT_NE(family.find("DejaVu"), std::string::npos) << family;
    int w1, h1, w2, h2;
    font.textExtent("Vantrel", w1, h1);
    font.textExtent("Vantrel Vantrel", w2, h2);
    EXPECT_GT(w1, 20);
    EXPECT_GT(w2, w1);
    EXPECT_GE(h1, 12);

    VBitMap a(120, 30), b(120, 30);
    for (auto [bm, text] : {std::pair{&a, "AAAA"}, std::pair{&b, "OOOO"}}) {
        VPort p(bm);
        ASSERT_TRUE(p.open());
        p.setFont(font);
        p.textOut(2, 2, text);
    }
    int inked = 0, differ = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            if (a.pixel(x, y).red() < 128) ++inked;
            if (!(a.pixel(x, y) == b.pixel(x, y))) ++differ;
        }
    // Glyphs, not boxes: two strings of the same length look different.
    EXPECT_GT(inked, 30);
    EXPECT_GT(differ, 20);
}

TEST(VPort, KeptTextLayoutsDrawAsTheTextEngineDoes) {
    // Labels are laid out once per text and font and drawn from that layout:
    // the pixels must be those of laying the text out afresh each time.
    const VFont fonts[] = {VFont("Arial", 8), VFont("Courier", 12, true)};
    const char* texts[] = {"12", "P-1047 (ref)", "Wq", ""};
    for (const VFont& font : fonts)
        for (const char* text : texts) {
            VBitMap kept(90, 30), fresh(90, 30);
            for (int round = 0; round < 2; ++round) {  // the second from the kept layout
                VPort p(&kept);
                ASSERT_TRUE(p.open());
                p.fillRect(VRect(0, 0, 90, 30), VColor(255, 255, 255));
                p.setFont(font);
                p.setOpaque(true);
                p.setBackColor(VColor(255, 255, 0));
                p.textOut(3, 4, text);
                int w = 0, h = 0;
                p.textExtent(text, w, h);
                QFontMetrics fm(vantrel::gui::toQFont(font));
                EXPECT_EQ(w, fm.horizontalAdvance(QString::fromUtf8(text))) << text;
                EXPECT_EQ(h, fm.height());
            }
            {
                QPainter q(&fresh.data()->image);
                q.fillRect(QRect(0, 0, 90, 30), Qt::white);
                const QFont qf = vantrel::gui::toQFont(font);
                q.setFont(qf);
                QFontMetrics fm(qf);
                const QString s = QString::fromUtf8(text);
                q.fillRect(QRect(3, 4, fm.horizontalAdvance(s), fm.height()), QColor(255, 255, 0));
                q.setPen(Qt::black);
                q.drawText(3, 4 + fm.ascent(), s);
            }
            int differ = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 90; ++x)
                    if (!(kept.pixel(x, y) == fresh.pixel(x, y))) ++differ;
            EXPECT_EQ(differ, 0) << font.face() << " " << text;
        }
}

TEST(VPort, BitmapsCopyAtNaturalSizeAndMissingNamesAreEmpty) {
    VBitMap missing("UB_NoSuchBitmap");
    EXPECT_TRUE(missing.isEmpty());
    VBitMap src(4, 3, VColor(10, 20, 30));
    VBitMap dst(10, 10);
    VPort p(&dst);
    ASSERT_TRUE(p.open());
    p.drawBitmap(src, 2, 2);
    p.drawBitmap(missing, 0, 0);
    p.close();
    EXPECT_EQ(dst.pixel(2, 2), VColor(10, 20, 30));
    EXPECT_EQ(dst.pixel(5, 4), VColor(10, 20, 30));
    EXPECT_EQ(dst.pixel(6, 4), VColor(255, 255, 255));
    EXPECT_EQ(dst.pixel(5, 5), VColor(255, 255, 255));
}

namespace {
// A window that paints itself green wherever it shows.
class Green : public VWindow {
  public:
    Green() : VWindow(VFrame(0, 0, 120, 80), nullptr) {}
    int paint() override {
        VPort p(this);
        if (!p.open()) return 0;
        p.fillRect(VRect(0, 0, 120, 80), VColor(0, 160, 0));
        return 1;
    }
};
}  // namespace

// A window of nothing but its background, with a child over its left half.
TEST(VPort, AWindowOfItsBackgroundAloneKeepsNoPicture) {
    static const VBrush grey(VColor(128, 128, 128));
    Green top;  // its paint is not needed: it shows its background only
    top.setBackground(&grey);
    top.setShowsBackgroundOnly();
    auto* view = new Scene(&top);
    view->moveResize(0, 0, 60, 80);
    top.show();
    t::drain();
    EXPECT_TRUE(top.impl()->backing.isNull());
    t::PngPixels shown = t::readPng(t::saveWindowPng(&top, "vport_background"));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.at(20, 20), 0x0000FFu);
    EXPECT_EQ(shown.at(100, 40), 0x808080u);

    top.resize(160, 100);
    t::drain();
    EXPECT_TRUE(top.impl()->backing.isNull());
    shown = t::readPng(t::saveWindowPng(&top, "vport_background_grown"));
    EXPECT_EQ(shown.at(150, 90), 0x808080u);

    // Drawing on it outside a paint is kept, over the background.
    {
        VPort p(&top);
        ASSERT_TRUE(p.open());
        EXPECT_EQ(p.pixel(100, 60), VColor(128, 128, 128));
        p.fillRect(VRect(70, 10, 90, 30), VColor(255, 0, 0));
    }
    t::drain();
    EXPECT_FALSE(top.impl()->backing.isNull());
    shown = t::readPng(t::saveWindowPng(&top, "vport_background_drawn"));
    EXPECT_EQ(shown.at(80, 20), 0xFF0000u);
    EXPECT_EQ(shown.at(100, 60), 0x808080u);
    EXPECT_EQ(shown.at(20, 20), 0x0000FFu);
}

TEST(VPort, AWindowWhollyUnderAChildKeepsNoPictureTillItShowsAgain) {
    Green top;
    auto* view = new Scene(&top);
    top.show();
    t::drain();
    // The child's picture is all there is to see.
    EXPECT_TRUE(top.impl()->backing.isNull());
    t::PngPixels shown = t::readPng(t::saveWindowPng(&top, "vport_covered"));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.at(20, 20), 0x0000FFu);
    EXPECT_EQ(shown.at(100, 70), 0xFFFFFFu);

    // Drawing on the window outside a paint makes its picture when needed.
    {
        VPort p(&top);
        ASSERT_TRUE(p.open());
        EXPECT_EQ(p.pixel(5, 5), VColor(255, 255, 255));
    }

    // With the child gone from part of it, the window paints there.
    view->hide();
    t::drain();
    view->moveResize(60, 0, 60, 80);
    view->show();
    t::drain();
    ASSERT_FALSE(top.impl()->backing.isNull());
    shown = t::readPng(t::saveWindowPng(&top, "vport_uncovered"));
    EXPECT_EQ(shown.at(20, 20), 0x00A000u);
    EXPECT_EQ(shown.at(70, 20), 0x0000FFu);
}
