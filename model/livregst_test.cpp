// The registry of live objects against a plain list doing the same
// additions and removals: order, count and membership after holes are
// closed up and after addresses are used again.
#include "model/livregst.h"

#include "platform/views/vordcoll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

std::vector<VObject*> Members(const LiveRegistry& registry) {
    return {registry.begin(), registry.end()};
}

TEST(LiveRegistry, KeepsCreationOrderThroughRemovalsAndReuse) {
    std::vector<VOrdCollect> pool(3000);
    LiveRegistry registry;
    std::vector<VObject*> expected;
    std::mt19937 random(7);
    // Grow to the whole pool, shrink to a few (holes closed many times),
    // grow again with the same addresses, in a random order each time.
    for (int round = 0; round < 3; ++round) {
        std::vector<VObject*> absent;
        for (VOrdCollect& o : pool)
            if (std::find(expected.begin(), expected.end(), &o) == expected.end())
                absent.push_back(&o);
        std::shuffle(absent.begin(), absent.end(), random);
        for (VObject* o : absent) {
            EXPECT_EQ(registry.findSame(o), nullptr);
            EXPECT_EQ(registry.add(o), o);
            expected.push_back(o);
        }
        std::vector<VObject*> order = expected;
        std::shuffle(order.begin(), order.end(), random);
        order.resize(order.size() - 5);
        for (VObject* o : order) {
            EXPECT_EQ(registry.removeSame(o), o);
            EXPECT_EQ(registry.removeSame(o), nullptr);  // already gone
            expected.erase(std::find(expected.begin(), expected.end(), o));
            if (expected.size() % 97 == 0) {
                EXPECT_EQ(Members(registry), expected);
            }
        }
        ASSERT_EQ(Members(registry), expected);
        ASSERT_EQ(registry.count(), 5);
        for (VOrdCollect& o : pool)
            EXPECT_EQ(registry.findSame(&o) != nullptr,
                      std::find(expected.begin(), expected.end(), &o) != expected.end());
    }
    // Adding a member twice keeps one entry in its first place.
    registry.add(expected.front());
    EXPECT_EQ(Members(registry), expected);
    VOrdCollect copy;
    copy.add(&pool[0]);
    registry.CopyTo(copy);
    EXPECT_EQ(std::vector<VObject*>(copy.begin(), copy.end()), expected);
    EXPECT_EQ(registry.add(nullptr), nullptr);
    EXPECT_EQ(registry.count(), 5);
}

}  // namespace
