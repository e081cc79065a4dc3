#include "platform/views/recycled_blocks.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Tag {};
struct OtherTag {};

// A block given back serves the next request of its own size and kind only,
// on its own thread; a container over the allocator gets the memory of one
// of its size that went before.
TEST(RecycledBlocks, ABlockGivenBackServesItsOwnSizeAndKind) {
    if (!RecycledBlocks<Tag>::kKeeps) GTEST_SKIP() << "nothing is kept under the address sanitizer";
    void* block = RecycledBlocks<Tag>::take(864);
    RecycledBlocks<Tag>::give(block, 864);
    void* other = RecycledBlocks<OtherTag>::take(864);
    void* wider = RecycledBlocks<Tag>::take(872);
    EXPECT_NE(other, block);
    EXPECT_NE(wider, block);
    void* elsewhere = nullptr;
    std::thread([&] {
        elsewhere = RecycledBlocks<Tag>::take(864);
        RecycledBlocks<Tag>::give(elsewhere, 864);
    }).join();
    EXPECT_NE(elsewhere, block);
    EXPECT_EQ(RecycledBlocks<Tag>::take(864), block);
    RecycledBlocks<Tag>::give(block, 864);
    RecycledBlocks<OtherTag>::give(other, 864);
    RecycledBlocks<Tag>::give(wider, 872);
    // Sizes that are not kept go to the heap and back.
    RecycledBlocks<Tag>::give(RecycledBlocks<Tag>::take(13), 13);
    RecycledBlocks<Tag>::give(RecycledBlocks<Tag>::take(1 << 20), 1 << 20);

    using List = std::vector<int, RecycledAllocator<int, Tag>>;
    const int* first = nullptr;
    {
        List list;
        for (int i = 0; i < 1000; ++i) list.push_back(i);
        EXPECT_EQ(list[999], 999);
        list.shrink_to_fit();
        first = list.data();
    }
    List again(1000, 7);
    EXPECT_EQ(again.data(), first);
}

}  // namespace
