/*
 * Checks which colour entries a palette builds for a given kind of screen, and that a scaled copy
 * between two ports puts pixels where the scale says. The palette test describes screens by hand
 * and passes them to SetUp, so most of its results do not depend on the display it runs on. The
 * copy test paints a known background on a real window, stretches a tiny bitmap onto it and reads
 * single pixels back.
 */
#include "windows/palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "windows/scale_blt.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_view.h"

namespace t = vantrel::testing;

namespace {

Palette::Screen screen(int bits, int planes, bool paletteDevice = false) {
    Palette::Screen s;
    s.bitsPerPixel = bits;
    s.planes = planes;
    s.paletteDevice = paletteDevice;
    return s;
}

std::vector<int> rgb(const LogPaletteEntry& e) {
    return {e.red, e.green, e.blue};
}

// Draws nothing when painted, so the pixels read back come from the test's own drawing and not
// from a repaint.
class Canvas : public VView {
  public:
    explicit Canvas(VWindow* parent) : VView(VFrame(0, 0, 64, 48), parent) {}
    int paint() override { return 1; }
};

}  // namespace

TEST(Palette, EntriesForEachKindOfScreen) {
    Palette grey;
    ASSERT_EQ(grey.SetUp(1, screen(8, 1)), 1);
    ASSERT_EQ(grey.GetNumEntries(), 256);
    // The grey ramp ends at 235, not 255. Entry 128 fits 128 * 235 / 255 = 117.96 rounded to the
    // nearest, where truncation would give 117.
    EXPECT_EQ(rgb(grey.GetEntry(255)), (std::vector<int>{235, 235, 235}));
    EXPECT_EQ(rgb(grey.GetEntry(128)), (std::vector<int>{118, 118, 118}));
    // Set up once: a second request of the same mode asks the screen nothing.
    EXPECT_EQ(grey.SetUp(1, screen(32, 1)), 1);
    EXPECT_EQ(grey.GetNumEntries(), 256);
    const LogicalPalette* handle = grey.GetHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->version, 0x300);
    EXPECT_EQ(handle->entries.size(), 256u);
    EXPECT_EQ(grey.GetHandle(), handle);

    Palette colour;
    ASSERT_EQ(colour.SetUp(0, screen(8, 1)), 1);
    ASSERT_EQ(colour.GetNumEntries(), 216);
    EXPECT_EQ(rgb(colour.GetEntry(215)), (std::vector<int>{255, 255, 255}));
    // The index counts in base 6 with red as the highest digit: 36 * 2 + 6 * 3 + 4 = 94. Each
    // digit is worth 51, which gives 102, 153 and 204.
    EXPECT_EQ(rgb(colour.GetEntry(36 * 2 + 6 * 3 + 4)), (std::vector<int>{102, 153, 204}));
    // Switching the mode builds afresh and drops the old palette.
    ASSERT_EQ(colour.SetUp(1, screen(8, 1)), 1);
    EXPECT_EQ(colour.GetNumEntries(), 256);

    // Four planes of one bit and one plane of four bits both make 16 colours, so they must give
    // the same entries.
    for (auto s : {screen(1, 4), screen(4, 1)}) {
        Palette sixteen;
        ASSERT_EQ(sixteen.SetUp(0, s), 1);
        ASSERT_EQ(sixteen.GetNumEntries(), 16);
        EXPECT_EQ(rgb(sixteen.GetEntry(8)), (std::vector<int>{192, 192, 192}));
        EXPECT_EQ(rgb(sixteen.GetEntry(15)), (std::vector<int>{255, 255, 255}));
    }

    Palette system;
    Palette::Screen device = screen(16, 1, true);
    device.systemPalette = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    ASSERT_EQ(system.SetUp(0, device), 1);
    EXPECT_EQ(system.GetNumEntries(), 2);
    EXPECT_EQ(rgb(system.GetEntry(1)), (std::vector<int>{4, 5, 6}));

    // A true-colour screen has no palette: nothing changes.
    Palette none;
    EXPECT_EQ(none.SetUp(1, screen(24, 1)), 0);
    EXPECT_EQ(none.GetNumEntries(), 0);
    EXPECT_EQ(none.GetMode(), Palette::kNone);
    EXPECT_EQ(none.SetUp(1), 0);  // the program's own windows are true colour
    EXPECT_EQ(none.PrepareDisplay(0), 0);
}

TEST(ScaleBlt, StretchesBetweenPortsAndDrawsNothingWithoutASource) {
    VWindow top(VFrame(0, 0, 64, 48), nullptr);
    auto* view = new Canvas(&top);
    top.show();
    t::drain();

    VBitMap source(4, 2, VColor(0, 0, 0));
    source.setPixel(1, 0, VColor(255, 0, 0));
    source.setPixel(2, 1, VColor(0, 255, 0));
    VPort from(&source);
    VPort to(view);
    Palette palette;
    palette.SetUp(1);
    {
        // The block ends this port's life before the copy uses the same view.
        VPort clear(view);
        ASSERT_TRUE(clear.open());
        clear.fillRect(VRect(0, 0, 64, 48), VColor(9, 9, 9));
    }
    ScaleBlt copy(&from, &to, &palette);
    // The scale is 2 both ways, so source pixel (1, 0) covers x 12 to 13 and y 10 to 11, and (2,
    // 1) covers x 14 to 15 and y 12 to 13. The target's last column is 17.
    copy.Stretch(0, 0, 4, 2, 10, 10, 8, 4);
    EXPECT_FALSE(to.isOpen());  // released after the copy
    EXPECT_FALSE(from.isOpen());
    VPort look(view);
    ASSERT_TRUE(look.open());
    EXPECT_EQ(look.pixel(12, 10), VColor(255, 0, 0));
    EXPECT_EQ(look.pixel(13, 11), VColor(255, 0, 0));
    EXPECT_EQ(look.pixel(14, 12), VColor(0, 255, 0));
    EXPECT_EQ(look.pixel(10, 10), VColor(0, 0, 0));
    EXPECT_EQ(look.pixel(18, 10), VColor(9, 9, 9));  // outside the target
    look.close();

    VBitMap empty;
    VPort nowhere(&empty);
    ScaleBlt none(&nowhere, &to, nullptr);
    // The target is the whole view, so a copy that drew anything would change pixel (0, 0).
    none.Stretch(0, 0, 4, 2, 0, 0, 64, 48);
    EXPECT_FALSE(to.isOpen());
    ASSERT_TRUE(look.open());
    EXPECT_EQ(look.pixel(0, 0), VColor(9, 9, 9));
    look.close();
    ScaleBlt noPorts(nullptr, nullptr, &palette);
    noPorts.Stretch(0, 0, 1, 1, 0, 0, 1, 1);
}
