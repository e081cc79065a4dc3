#pragma once

// Small image files for the tests of what reads photographs: binary PPM
// (colour) and PGM (grey) files of one uniform value.

#include <fstream>
#include <string>

namespace imagetest {

// A w x h picture of one colour.
inline void WriteColourFile(const std::string& path, int w, int h, unsigned char red,
                            unsigned char green, unsigned char blue) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (int i = 0; i < w * h; ++i) out << red << green << blue;
}

// A w x h picture of one grey level.
inline void WriteGreyFile(const std::string& path, int w, int h, unsigned char level) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << w << " " << h << "\n255\n";
    for (int i = 0; i < w * h; ++i) out << level;
}

}  // namespace imagetest
