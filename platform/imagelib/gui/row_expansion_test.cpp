#include "platform/imagelib/gui/row_expansion.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

using imagelib::RowKit;

namespace {

// Two pages, the second unreadable: bytes placed to end at the first
// page's end fault on any read past them.
class GuardedBytes {
  public:
    GuardedBytes() : page_(std::size_t(sysconf(_SC_PAGESIZE))) {
        void* m =
            mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return;
        base_ = static_cast<unsigned char*>(m);
        mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~GuardedBytes() {
        if (base_) munmap(base_, 2 * page_);
    }
    // Room for n bytes ending at the guard page.
    unsigned char* endingAtGuard(std::size_t n) { return base_ ? base_ + page_ - n : nullptr; }

  private:
    std::size_t page_;
    unsigned char* base_ = nullptr;
};

}  // namespace

// Every kit the processor runs expands rows of any length, of 24-bit pixels
// and of grey levels, to the same pixels, reads nothing past the row even
// where it ends a mapped page, and writes nothing past its count pixels.
TEST(RowExpansion, EveryKitExpandsRowsOfAnyLengthAlike) {
    GuardedBytes guarded;
    std::vector<RowKit> kits;
    for (RowKit k : {RowKit::plain, RowKit::ssse3, RowKit::avx2})
        if (int(k) <= int(imagelib::widestRowKit())) kits.push_back(k);
    struct Layout {
        const char* name;
        int bytes;  // per pixel
        void (*expand)(const unsigned char*, int, std::uint32_t*, const unsigned char*, RowKit);
    } layouts[] = {{"24-bit", 3, imagelib::expandRow24}, {"grey", 1, imagelib::expandGreyRow}};
    const unsigned char next[3000] = {};
    for (const Layout& layout : layouts)
        for (int count : {0, 1, 3, 4, 5, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 100, 1000}) {
            const std::size_t n = std::size_t(layout.bytes) * std::size_t(count);
            unsigned char* src = guarded.endingAtGuard(n);
            ASSERT_NE(src, nullptr);
            for (std::size_t i = 0; i < n; ++i) src[i] = (unsigned char)(i * 37 + 11);
            for (RowKit kit : kits) {
                SCOPED_TRACE(std::string(layout.name) + ", pixels " + std::to_string(count) +
                             ", kit " + std::to_string(int(kit)));
                std::vector<std::uint32_t> dst(std::size_t(count) + 8, 0x12345678u);
                layout.expand(src, count, dst.data(), count ? next : nullptr, kit);
                int wrong = 0;
                for (int c = 0; c < count; ++c) {
                    const unsigned char* p = src + std::size_t(layout.bytes) * std::size_t(c);
                    const std::uint32_t want = layout.bytes == 3
                                                   ? 0xFF000000u | (std::uint32_t(p[2]) << 16) |
                                                         (std::uint32_t(p[1]) << 8) | p[0]
                                                   : 0xFF000000u | std::uint32_t(p[0]) * 0x010101u;
                    wrong += dst[std::size_t(c)] != want;
                }
                EXPECT_EQ(wrong, 0);
                for (std::size_t c = std::size_t(count); c < dst.size(); ++c)
                    EXPECT_EQ(dst[c], 0x12345678u) << "written past the row at " << c;
            }
        }
}
