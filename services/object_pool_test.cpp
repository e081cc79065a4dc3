#include "services/object_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

std::uintptr_t BlockOf(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t(ObjectPool::kBlockSize) - 1);
}

// Objects fill blocks, never overlap, are reused once freed, and a block
// goes back to the system when its last object goes (one empty block is
// kept); freeing in any order leaves the pool sound for the next round.
TEST(ObjectPool, HandsOutDistinctObjectsAndGivesEmptyBlocksBack) {
    static ObjectPool& pool = *new ObjectPool(300);  // lives on, as pools do
    ASSERT_EQ(pool.ObjectSize() % alignof(std::max_align_t), 0u);
    const std::size_t perBlock = ObjectPool::kBlockSize / pool.ObjectSize();
    const std::size_t count = 3 * perBlock + 17;
    for (int round = 0; round < 2; ++round) {
        std::vector<void*> objects;
        std::set<std::uintptr_t> addresses, blocks;
        for (std::size_t i = 0; i < count; ++i) {
            void* p = pool.Allocate();
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
            std::memset(p, int(i), 300);
            objects.push_back(p);
            addresses.insert(reinterpret_cast<std::uintptr_t>(p));
            blocks.insert(BlockOf(p));
        }
        EXPECT_EQ(addresses.size(), count);
        EXPECT_EQ(blocks.size(), 4u);
        EXPECT_EQ(pool.BytesHeld(), 4 * ObjectPool::kBlockSize);
        // Each object still holds what was written to it: none overlaps another.
        for (std::size_t i = 0; i < count; i += 101)
            EXPECT_EQ(static_cast<unsigned char*>(objects[i])[299], static_cast<unsigned char>(i));

        // A freed object is the next one handed out.
        void* freed = objects[perBlock + 5];
        pool.Release(freed);
        EXPECT_EQ(pool.Allocate(), freed);

        // Every other object, then the rest.
        for (std::size_t i = 0; i < count; i += 2) pool.Release(objects[i]);
        for (std::size_t i = 1; i < count; i += 2) pool.Release(objects[i]);
        EXPECT_EQ(pool.BytesHeld(), ObjectPool::kBlockSize);
    }
    pool.Trim();
    EXPECT_EQ(pool.BytesHeld(), 0u);
    pool.Release(pool.Allocate());
    EXPECT_EQ(pool.BytesHeld(), ObjectPool::kBlockSize);
}

class Pooled {
    VANTREL_POOLED_STORAGE(Pooled)
  public:
    virtual ~Pooled() = default;
    double value = 1.0;
};
VANTREL_DEFINE_POOLED_STORAGE(Pooled)

class Larger : public Pooled {
  public:
    double more[40] = {};
};

// A class's own objects come from its pool (unless the sanitizer build
// keeps them on the general allocator); a derived class's larger objects
// do not, and each goes back to where it came from through a base pointer.
TEST(ObjectPool, ADerivedClassKeepsTheGeneralAllocator) {
    const std::size_t before = Pooled::Pool().BytesHeld();
    Pooled* own = new Pooled();
    Pooled* derived = new Larger();
    EXPECT_EQ(Pooled::Pool().BytesHeld() > before, ObjectPool::Enabled());
    // A pool's block is its own: nothing else the program allocates is in it.
    if (ObjectPool::Enabled()) {
        EXPECT_NE(BlockOf(derived), BlockOf(own));
    }
    delete derived;
    delete own;
}

}  // namespace
