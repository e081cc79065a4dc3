#pragma once

#include <cstdint>
#include <vector>

// A logical colour palette as the screen copies select it: a version and
// one entry per colour (red, green, blue, flags).
struct LogPaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};

struct LogicalPalette {
    static constexpr int kVersion = 0x300;
    int version = kVersion;
    std::vector<LogPaletteEntry> entries;
};
