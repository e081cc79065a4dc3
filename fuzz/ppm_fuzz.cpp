// Reads arbitrary bytes as the texture image the 3D viewer keeps beside a
// photograph: an image with all its pixels or a bad file, never a crash,
// and never an allocation the file cannot fill.

#include "platform/d3drm/i_direct3drm_texture.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 22)) return 0;
    const std::string& path = fuzzing::WriteInput("texture.ppm", data, size);
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    if (IDirect3DRMTexture::ReadPpm(path, width, height, pixels) != D3DRM_OK) return 0;
    if (width < 1 || height < 1 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        std::abort();
    // Three bytes a pixel at least: the reader never makes more than the
    // file can describe.
    if (pixels.size() * 3 > size) std::abort();
    return 0;
}
