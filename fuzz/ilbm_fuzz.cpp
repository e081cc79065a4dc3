// Reads arbitrary bytes as an interleaved bitmap, header alone and whole:
// an image or none, never a crash, and never an allocation the body cannot
// fill.

#include "platform/imagelib/ilbm.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/fuzz_file.h"

namespace {

std::unique_ptr<imagelib::detail::LibImage> Make(int width, int height, int bits) {
    auto image = std::make_unique<imagelib::detail::LibImage>();
    image->width = width;
    image->height = height;
    image->bits = bits;
    image->size = imagelib::detail::pixelOffset(bits) +
                  imagelib::detail::rowStride(width, bits) * std::size_t(height);
    image->block.reset(new unsigned char[image->size]());
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzzing::WriteInput("input.iff", data, size);
    imagelib::BitmapInfoHeader header;
    imagelib::detail::readIlbm(path, &header, Make);
    imagelib::detail::readIlbm(path, nullptr, Make);
    return 0;
}
