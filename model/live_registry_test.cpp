// The registry of live objects against a plain list doing the same
// additions and removals: order, count, places and membership after holes
// are closed up and after addresses are used again; a pinned registry keeps
// its places.
#include "model/live_registry.h"

#include "platform/views/v_ord_collect.h"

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
    std::vector<RegistrySlot> slots(pool.size());
    auto slot = [&](VObject* o) -> RegistrySlot& {
        return slots[static_cast<std::size_t>(static_cast<VOrdCollect*>(o) - pool.data())];
    };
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
            EXPECT_EQ(registry.add(o, slot(o)), o);
            expected.push_back(o);
        }
        std::vector<VObject*> order = expected;
        std::shuffle(order.begin(), order.end(), random);
        order.resize(order.size() - 5);
        for (VObject* o : order) {
            EXPECT_EQ(registry.removeSame(o, slot(o)), o);
            EXPECT_EQ(registry.removeSame(o, slot(o)), nullptr);  // already gone
            EXPECT_EQ(slot(o).index(), -1);
            expected.erase(std::find(expected.begin(), expected.end(), o));
            if (expected.size() % 97 == 0) {
                EXPECT_EQ(Members(registry), expected);
            }
        }
        ASSERT_EQ(Members(registry), expected);
        ASSERT_EQ(registry.count(), 5);
        for (VObject* o : expected) EXPECT_EQ(registry.at(slot(o).index()), o);
        for (VOrdCollect& o : pool)
            EXPECT_EQ(registry.findSame(&o) != nullptr,
                      std::find(expected.begin(), expected.end(), &o) != expected.end());
    }
    // Adding a member twice keeps one entry in its first place.
    registry.add(expected.front(), slot(expected.front()));
    EXPECT_EQ(Members(registry), expected);
    VOrdCollect copy;
    copy.add(&pool[0]);
    registry.CopyTo(copy);
    EXPECT_EQ(std::vector<VObject*>(copy.begin(), copy.end()), expected);
    RegistrySlot none;
    EXPECT_EQ(registry.add(nullptr, none), nullptr);
    EXPECT_EQ(registry.count(), 5);
}

TEST(LiveRegistry, NamesPlacesInASlotSetUntilMembersMove) {
    std::vector<VOrdCollect> pool(200);
    std::vector<RegistrySlot> slots(pool.size());
    LiveRegistry registry(LiveRegistry::Liveness::kNotAnswered);
    for (std::size_t i = 0; i < pool.size(); ++i) registry.add(&pool[i], slots[i]);
    SlotSet set(registry);
    for (std::size_t i = 0; i < pool.size(); i += 3) EXPECT_TRUE(set.Insert(slots[i]));
    EXPECT_FALSE(set.Insert(slots[0]));  // already in
    // A member made after the set has no place in it.
    VOrdCollect late;
    RegistrySlot lateSlot;
    registry.add(&late, lateSlot);
    EXPECT_FALSE(set.Covers(lateSlot));
    EXPECT_FALSE(set.Insert(lateSlot));
    // A few removals leave holes, which the set skips.
    registry.removeSame(&pool[3], slots[3]);
    registry.removeSame(&late, lateSlot);
    ASSERT_TRUE(set.current());
    VOrdCollect inSet;
    set.AppendTo(inSet);
    std::vector<VObject*> expected;
    for (std::size_t i = 0; i < pool.size(); i += 3)
        if (i != 3) expected.push_back(&pool[i]);
    EXPECT_EQ(std::vector<VObject*>(inSet.begin(), inSet.end()), expected);
    // Removing most members closes up the holes: the members move, keeping
    // their order, and the set no longer names them.
    std::vector<VObject*> left;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        if (i < 190 && i % 3 != 0)
            registry.removeSame(&pool[i], slots[i]);
        else if (i != 3)
            left.push_back(&pool[i]);
    }
    EXPECT_FALSE(set.current());
    EXPECT_LE(registry.places(), 100);
    EXPECT_EQ(std::vector<VObject*>(registry.begin(), registry.end()), left);
    for (VObject* o : left)
        EXPECT_EQ(
            registry.at(slots[static_cast<std::size_t>(static_cast<VOrdCollect*>(o) - pool.data())]
                            .index()),
            o);
}

}  // namespace
