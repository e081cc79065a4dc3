/*
 * Turns rows of 24-bit pixels or grey levels into 32-bit pixels whose top byte is 0xFF. Both
 * public expanders hand the row to the vector loops of the chosen kit, which convert whole groups
 * and return how many pixels they did; narrower loops carry on from that count, down to single
 * pixels. The vector functions are compiled for their own instruction sets through target
 * attributes, so passing a kit the processor lacks would run instructions it cannot execute;
 * widestRowKit gives the upper limit.
 */
#include "platform/imagelib/gui/row_expansion.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace imagelib {

namespace {

#if defined(__x86_64__)
// Sixteen pixels at a time with byte shuffles. Returns the pixels done.
__attribute__((target("ssse3"))) int expandSsse3(const unsigned char* p, int count,
                                                 std::uint32_t* dst, const unsigned char* ahead) {
    // Source and result both hold blue, green, red in that order in memory, so the shuffle only
    // opens a gap after every third byte: an index of -1 writes zero there, and the OR with opaque
    // turns it into 0xFF.
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int c = 0;
    // Whole groups only: a count of 40 gives 32 here and leaves 8 to the caller. p and dst move
    // with the groups while ahead stays put, so ahead alone is indexed by c.
    for (; c + 16 <= count; c += 16, p += 48, dst += 16) {
        if (ahead) __builtin_prefetch(ahead + 3 * std::size_t(c));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i q0 = _mm_shuffle_epi8(a, order);
        // Pixels 4 to 7 are bytes 12 to 27, split between a and b; alignr joins the two and brings
        // byte 12 to the front. Likewise q2 starts at byte 24, and q3 shifts d down by 4 to start
        // at byte 36.
        const __m128i q1 = _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), order);
        const __m128i q2 = _mm_shuffle_epi8(_mm_alignr_epi8(d, b, 8), order);
        const __m128i q3 = _mm_shuffle_epi8(_mm_srli_si128(d, 4), order);
        auto* out = reinterpret_cast<__m128i*>(dst);
        _mm_storeu_si128(out, _mm_or_si128(q0, opaque));
        _mm_storeu_si128(out + 1, _mm_or_si128(q1, opaque));
        _mm_storeu_si128(out + 2, _mm_or_si128(q2, opaque));
        _mm_storeu_si128(out + 3, _mm_or_si128(q3, opaque));
    }
    return c;
}

// Thirty-two pixels at a time: each half of a 32-byte register takes the
// 12 bytes of four pixels, loaded where they lie, so that one shuffle and
// one store serve eight pixels. The last four pixels of a group are loaded
// from four bytes before them, so that nothing past the group is read.
__attribute__((target("avx2"))) int expandAvx2(const unsigned char* p, int count,
                                               std::uint32_t* dst, const unsigned char* ahead) {
    // The shuffle picks bytes within each 16-byte half, never across, so both halves carry the
    // same indexes from 0.
    const __m256i order = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                           1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i orderLast =
        _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4, 5, 6, -1, 7, 8, 9,
                         -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    int c = 0;
    for (; c + 32 <= count; c += 32, p += 96, dst += 32) {
        if (ahead) {
            // A group reads 96 bytes, hence two requests 48 bytes apart; a step below the 64-byte
            // cache line skips no line.
            __builtin_prefetch(ahead + 3 * std::size_t(c));
            __builtin_prefetch(ahead + 3 * std::size_t(c) + 48);
        }
        auto at = [p](int offset) { return reinterpret_cast<const __m128i*>(p + offset); };
        // loadu2 takes the upper half first: bytes from 12 on, pixels 4 to 7, land above pixels 0
        // to 3.
        const __m256i q0 = _mm256_shuffle_epi8(_mm256_loadu2_m128i(at(12), at(0)), order);
        const __m256i q1 = _mm256_shuffle_epi8(_mm256_loadu2_m128i(at(36), at(24)), order);
        const __m256i q2 = _mm256_shuffle_epi8(_mm256_loadu2_m128i(at(60), at(48)), order);
        // Pixels 28 to 31 start at byte 84, but 16 bytes from there would reach byte 99, past the
        // group's last byte 95. Loading from 80 ends exactly at 95, and the upper half of
        // orderLast starts at index 4 to make up for it.
        const __m256i q3 = _mm256_shuffle_epi8(_mm256_loadu2_m128i(at(80), at(72)), orderLast);
        auto* out = reinterpret_cast<__m256i*>(dst);
        _mm256_storeu_si256(out, _mm256_or_si256(q0, opaque));
        _mm256_storeu_si256(out + 1, _mm256_or_si256(q1, opaque));
        _mm256_storeu_si256(out + 2, _mm256_or_si256(q2, opaque));
        _mm256_storeu_si256(out + 3, _mm256_or_si256(q3, opaque));
    }
    return c;
}

// Sixteen grey levels at a time: each shuffle spreads four of them over the
// three colour bytes of four pixels.
__attribute__((target("ssse3"))) int expandGreySsse3(const unsigned char* p, int count,
                                                     std::uint32_t* dst,
                                                     const unsigned char* ahead) {
    const __m128i spread[4] = {
        _mm_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1),
        _mm_setr_epi8(4, 4, 4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1),
        _mm_setr_epi8(8, 8, 8, -1, 9, 9, 9, -1, 10, 10, 10, -1, 11, 11, 11, -1),
        _mm_setr_epi8(12, 12, 12, -1, 13, 13, 13, -1, 14, 14, 14, -1, 15, 15, 15, -1)};
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int c = 0;
    for (; c + 16 <= count; c += 16, dst += 16) {
        if (ahead) __builtin_prefetch(ahead + c);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + c));
        auto* out = reinterpret_cast<__m128i*>(dst);
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128(out + k, _mm_or_si128(_mm_shuffle_epi8(v, spread[k]), opaque));
    }
    return c;
}

// Thirty-two grey levels at a time: sixteen in both halves of a register,
// each shuffle spreading eight of them over eight pixels.
__attribute__((target("avx2"))) int expandGreyAvx2(const unsigned char* p, int count,
                                                   std::uint32_t* dst, const unsigned char* ahead) {
    const __m256i low = _mm256_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1, 4, 4,
                                         4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1);
    const __m256i high =
        _mm256_setr_epi8(8, 8, 8, -1, 9, 9, 9, -1, 10, 10, 10, -1, 11, 11, 11, -1, 12, 12, 12, -1,
                         13, 13, 13, -1, 14, 14, 14, -1, 15, 15, 15, -1);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    int c = 0;
    for (; c + 32 <= count; c += 32, dst += 32) {
        if (ahead) __builtin_prefetch(ahead + c);
        auto* out = reinterpret_cast<__m256i*>(dst);
        for (int half = 0; half < 2; ++half) {
            // Both halves get the same sixteen levels because the shuffle cannot cross halves: low
            // then takes levels 0 to 3 and 4 to 7, high takes 8 to 11 and 12 to 15.
            const __m256i v = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + c + 16 * half)));
            _mm256_storeu_si256(out + 2 * half,
                                _mm256_or_si256(_mm256_shuffle_epi8(v, low), opaque));
            _mm256_storeu_si256(out + 2 * half + 1,
                                _mm256_or_si256(_mm256_shuffle_epi8(v, high), opaque));
        }
    }
    return c;
}
#endif

}  // namespace

RowKit widestRowKit() {
#if defined(__x86_64__)
    // The processor is asked on the first call only; later calls return the stored kit.
    static const RowKit kit = __builtin_cpu_supports("avx2")    ? RowKit::avx2
                              : __builtin_cpu_supports("ssse3") ? RowKit::ssse3
                                                                : RowKit::plain;
    return kit;
#else
    return RowKit::plain;
#endif
}

// With avx2 and 63 pixels, the wide loop does 32, the ssse3 loop 16, the word loop 12 and the last
// loop 3. A count of zero passes through every loop untouched.
void expandRow24(const unsigned char* p, int count, std::uint32_t* dst, const unsigned char* ahead,
                 RowKit kit) {
    int c = 0;
#if defined(__x86_64__)
    if (kit == RowKit::avx2) c = expandAvx2(p, count, dst, ahead);
    if (kit != RowKit::plain) {
        const std::size_t done = 3 * std::size_t(c);
        // A null ahead must stay null: adding done to it would give a pointer that passes the
        // callee's test.
        c += expandSsse3(p + done, count - c, dst + c, ahead ? ahead + done : nullptr);
    }
#else
    (void)ahead;
    (void)kit;
#endif
    // The vector loops advanced only their own copies of p, so it is moved here; dst stays at the
    // row's start and is indexed by c.
    p += 3 * std::size_t(c);
    // Four pixels from three little-endian words at a time.
    for (; c + 4 <= count; c += 4, p += 12) {
        // For bytes 1 to 12 the words are 0x04030201, 0x08070605 and 0x0C0B0A09, giving
        // 0xFF030201, 0xFF060504, 0xFF090807 and 0xFF0C0B0A. memcpy is used because p need not be
        // aligned for a 32-bit read.
        std::uint32_t a, b, w;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + 4, 4);
        std::memcpy(&w, p + 8, 4);
        dst[c] = 0xFF000000u | (a & 0x00FFFFFFu);
        dst[c + 1] = 0xFF000000u | (a >> 24) | ((b & 0xFFFFu) << 8);
        dst[c + 2] = 0xFF000000u | (b >> 16) | ((w & 0xFFu) << 16);
        dst[c + 3] = 0xFF000000u | (w >> 8);
    }
    for (; c < count; ++c, p += 3)
        dst[c] = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

// Pixels and source bytes share one index here, so c serves p, dst and ahead alike. After the
// vector loops at most 15 levels are left for the last loop; the plain kit does the whole row
// there.
void expandGreyRow(const unsigned char* p, int count, std::uint32_t* dst,
                   const unsigned char* ahead, RowKit kit) {
    int c = 0;
#if defined(__x86_64__)
    if (kit == RowKit::avx2) c = expandGreyAvx2(p, count, dst, ahead);
    if (kit != RowKit::plain)
        c += expandGreySsse3(p + c, count - c, dst + c, ahead ? ahead + c : nullptr);
#else
    (void)ahead;
    (void)kit;
#endif
    // The product copies the level into three bytes: 0x80 gives 0x808080. Even 255 gives just
    // 0xFFFFFF, so the top byte is left alone.
    for (; c < count; ++c) dst[c] = 0xFF000000u | std::uint32_t(p[c]) * 0x010101u;
}

}  // namespace imagelib
