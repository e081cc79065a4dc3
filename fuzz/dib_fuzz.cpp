// Reads arbitrary bytes as a bare packed bitmap, from a file (header alone
// and whole) and from a block in memory: an image or none, never a crash.

#include "platform/imagelib/ilbm.h"
#include "platform/imagelib/imagelib.h"

#include <cstdint>
#include <string>

#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzzing::WriteInput("input.dib", data, size);
    imagelib::BitmapInfoHeader header;
    imagelib::detail::readPackedBitmap(path, &header);
    imagelib::detail::readPackedBitmap(path, nullptr);
    const int handle = imagelib::fromPackedBitmap(data, size);
    if (handle >= 0) imagelib::release(handle);
    return 0;
}
