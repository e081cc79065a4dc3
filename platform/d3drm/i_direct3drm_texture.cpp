/*
 * Reads a PPM image into pixels of 0xRRGGBB, from the binary (P6) or the text (P3) form. The whole
 * file is read into memory, the header is checked against fixed limits, and the samples are then
 * scaled to 0..255. The caller's width, height and pixels are set last, so a failed read leaves
 * them untouched.
 */
#include "platform/d3drm/i_direct3drm_texture.h"

#include <cctype>
#include <fstream>
#include <iterator>

namespace {
constexpr int kMaxSide = 8192;

// The next header number of a PPM file, past blanks and comments.
bool readNumber(const std::string& data, size_t& at, int& value) {
    while (at < data.size()) {
        if (data[at] == '#') {
            while (at < data.size() && data[at] != '\n') ++at;
        } else if (std::isspace(static_cast<unsigned char>(data[at]))) {
            ++at;
        } else {
            break;
        }
    }
    long v = 0;
    size_t start = at;
    // Stops taking digits once v reaches 1000000, so it stays below 10000000 and fits an int.
    while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at])) && v < 1000000)
        v = v * 10 + (data[at++] - '0');
    if (at == start) return false;
    value = int(v);
    return true;
}
}  // namespace

HRESULT IDirect3DRMTexture::ReadPpm(const std::string& path, int& width, int& height,
                                    std::vector<std::uint32_t>& pixels) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return D3DRMERR_FILENOTFOUND;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 2 || data[0] != 'P' || (data[1] != '6' && data[1] != '3'))
        return D3DRMERR_BADFILE;
    bool binary = data[1] == '6';
    size_t at = 2;
    int w = 0, h = 0, maxValue = 0;
    if (!readNumber(data, at, w) || !readNumber(data, at, h) || !readNumber(data, at, maxValue))
        return D3DRMERR_BADFILE;
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || maxValue < 1 || maxValue > 255)
        return D3DRMERR_BADFILE;
    // The pixels must be in the file before room is made for them: three
    // bytes each, or in text three numbers of a digit and a blank at least.
    const size_t count = size_t(w) * size_t(h);
    // For 2 by 1 pixels this is 7 bytes in binary, one blank and two triples, and 11 in text, as
    // the last number needs no blank after it.
    const size_t least = binary ? 3 * count + 1 : 6 * count - 1;
    if (data.size() - at < least) return D3DRMERR_BADFILE;
    std::vector<std::uint32_t> px(count);
    auto scale = [maxValue](int v) {
        // Samples above maxValue count as maxValue. With a maxValue of 31, 31 gives 255 and 15
        // gives 3825 / 31 = 123.
        return std::uint32_t(std::min(v, maxValue) * 255 / maxValue);
    };
    if (binary) {
        ++at;  // the single blank after the header
        const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
        for (size_t i = 0; i < px.size(); ++i, p += 3)
            px[i] = scale(p[0]) << 16 | scale(p[1]) << 8 | scale(p[2]);
    } else {
        for (auto& v : px) {
            int r, g, b;
            if (!readNumber(data, at, r) || !readNumber(data, at, g) || !readNumber(data, at, b))
                return D3DRMERR_BADFILE;
            v = scale(r) << 16 | scale(g) << 8 | scale(b);
        }
    }
    width = w;
    height = h;
    pixels = std::move(px);
    return D3DRM_OK;
}
