#pragma once

#include <memory>
#include <vector>

#include "imaging/logical_palette.h"
#include "platform/views/v_object.h"

class VPort;

// A colour palette for the screen. On a screen of 256 colours or fewer,
// pictures look right only with a suitable palette selected around drawing;
// the program keeps one, set up as grey, for grey photographs. On a
// true-colour screen there is nothing to select: SetUp answers 0 and the
// palette stays empty.
class Palette : public VObject {
    VANTREL_CLASS(Palette)

  public:
    enum Mode { kNone = 0, kGrey = 1, kColour = 2 };

    // What SetUp needs to know of a screen.
    struct Screen {
        int bitsPerPixel = 32;
        int planes = 1;
        bool paletteDevice = false;
        std::vector<LogPaletteEntry> systemPalette;
    };
    // The screen the program shows its windows on.
    static Screen CurrentScreen();

    Palette();
    Palette(const Palette&) = delete;
    Palette& operator=(const Palette&) = delete;
    ~Palette() override;

    // Builds the entries for the screen; 1 on success.
    int SetUp(int grey);
    int SetUp(int grey, const Screen& screen);
    // The same for a palette display.
    int PrepareDisplay(int grey) { return SetUp(grey); }

    // The palette made from the entries, on first call.
    const LogicalPalette* GetHandle();
    // Selects the palette into the port; realized is 1 when that changed
    // any system entry (never on a true-colour screen). Returns the
    // palette selected before.
    const LogicalPalette* Select(int& realized, VPort* port);
    void Restore(VPort* port, const LogicalPalette* previous);

    int GetMode() const { return mode_; }
    int GetNumEntries() const { return int(entries_.size()); }
    const LogPaletteEntry& GetEntry(int i) const { return *entries_[std::size_t(i)]; }

  private:
    int mode_ = kNone;
    std::unique_ptr<LogicalPalette> handle_;
    std::vector<std::unique_ptr<LogPaletteEntry>> entries_;
};

VANTREL_CLASS_RECORD(Palette);
