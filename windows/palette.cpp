/*
 * Builds the colour entries that suit a screen and turns them into a logical palette on request.
 * SetUp chooses the entries by the screen's bits, planes and palette support, and discards the
 * palette made from the old ones. GetHandle makes a new palette on the next call and keeps it.
 * Select and Restore change nothing on the port.
 */
#include "windows/palette.h"

#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_port.h"
#include "services/assertion.h"

VANTREL_DEFINE_CLASS(Palette, VObject)

namespace {

const LogPaletteEntry kStandardColours[16] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {128, 128, 128, 0},
    {192, 192, 192, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},
};

}  // namespace

Palette::Screen Palette::CurrentScreen() {
    // The windows draw into true-colour images of the screen's form.
    Screen s;
    s.bitsPerPixel = VBitMap().bitsPerPixel();
    s.planes = VBitMap().planes();
    s.paletteDevice = false;
    return s;
}

Palette::Palette() = default;
Palette::~Palette() = default;

int Palette::SetUp(int grey) {
    if ((grey && mode_ == kGrey) || (!grey && mode_ == kColour)) return 1;
    return SetUp(grey, CurrentScreen());
}

int Palette::SetUp(int grey, const Screen& screen) {
    // Only the mode is compared: once set up as grey, a palette answers 1 to another grey request
    // without looking at the screen.
    if ((grey && mode_ == kGrey) || (!grey && mode_ == kColour)) return 1;
    std::vector<LogPaletteEntry> made;
    bool eightBit = screen.bitsPerPixel == 8 && screen.planes == 1;
    // Four planes of one bit always take the standard colours; one plane of
    // four bits only when the screen has no palette of its own.
    bool sixteen = (screen.bitsPerPixel == 1 && screen.planes == 4) ||
                   (screen.bitsPerPixel == 4 && screen.planes == 1 && !screen.paletteDevice);
    if (eightBit) {
        if (grey) {
            for (int i = 0; i < 256; ++i) {
                // Squeezes 256 steps into the levels 0 to 235: 128 gives 118 and 255 gives 235, so
                // some neighbours are equal.
                auto level = std::uint8_t(i * 236 / 256);
                made.push_back({level, level, level, 0});
            }
        } else {
            // Six levels for each of red, green and blue, 6 * 6 * 6 = 216 entries, with blue
            // changing fastest. Entry 100 has the steps 2, 4, 4 and so the colour (102, 204, 204).
            for (int i = 0; i < 216; ++i)
                made.push_back({std::uint8_t(51 * (i / 36)), std::uint8_t(51 * ((i / 6) % 6)),
                                std::uint8_t(51 * (i % 6)), 0});
        }
    } else if (sixteen) {
        made.assign(std::begin(kStandardColours), std::end(kStandardColours));
    } else if (screen.paletteDevice) {
        // A caller describing such a screen must supply its system palette; the branches above do
        // not read it.
        VANTREL_ASSERT(!screen.systemPalette.empty());
        made = screen.systemPalette;
    } else {
        // Nothing has been touched yet, so entries and mode stay as they were and a later call
        // tries again.
        return 0;
    }
    entries_.clear();
    for (const LogPaletteEntry& e : made) entries_.push_back(std::make_unique<LogPaletteEntry>(e));
    // The old palette no longer matches the entries. Pointers handed out by GetHandle end here.
    handle_.reset();
    mode_ = grey ? kGrey : kColour;
    return 1;
}

const LogicalPalette* Palette::GetHandle() {
    if (!handle_) {
        auto logPal = std::make_unique<LogicalPalette>();
        for (const auto& c : entries_) {
            VANTREL_ASSERT(c);
            logPal->entries.push_back(*c);
        }
        handle_ = std::move(logPal);
    }
    // The palette stays owned by this object; without entries it is empty, not null.
    return handle_.get();
}

const LogicalPalette* Palette::Select(int& realized, VPort* pd) {
    VANTREL_ASSERT(pd);
    // Windows draw in true colour: selecting changes no system entry.
    realized = 0;
    return nullptr;
}

// Select puts nothing into the port, so there is nothing to undo.
void Palette::Restore(VPort* port, const LogicalPalette* previous) {}
