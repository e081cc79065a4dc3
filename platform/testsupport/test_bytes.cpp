/*
 * Spells numbers as little-endian bytes by shifting, whatever the host's byte order, and reads and
 * writes whole files.
 */
#include "platform/testsupport/test_bytes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace testsupport {

Bytes le(int value) {
    // Unsigned, so that negative values shift in a defined way: -1 gives four FF bytes, 258 gives
    // 02 01 00 00.
    auto u = static_cast<std::uint32_t>(value);
    Bytes out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(u >> (8 * i));
    return out;
}

Bytes leDouble(double value) {
    std::uint64_t bits = 0;
    // Copies the bit pattern without breaking aliasing rules; 1.0 ends in F0 3F.
    std::memcpy(&bits, &value, sizeof bits);
    Bytes out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * i));
    return out;
}

Bytes readFile(const std::string& path) {
    Bytes out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes, so its result can reveal a late write error; it stands first so that the
    // file is closed even when ok is false.
    return std::fclose(f) == 0 && ok;
}

}  // namespace testsupport
