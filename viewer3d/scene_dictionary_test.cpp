#include "viewer3d/scene_dictionary.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

struct Counted {
    explicit Counted(int v, int* live) : value(v), live(live) { ++*live; }
    ~Counted() { --*live; }
    int value;
    int* live;
};

std::vector<int> Walk(const ObjectDictionary<int, Counted>& d) {
    std::vector<int> out;
    for (const auto& [key, value] : d) out.push_back(value->value);
    return out;
}

// Removals keep the order of what is left and every lookup, through the
// closing of the gaps they leave; what the dictionary holds is deleted once.
TEST(SceneDictionary, RemovalsKeepTheOrderAndTheLookups) {
    int live = 0;
    std::vector<int> keys(200);
    {
        ObjectDictionary<int, Counted> d;
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(d.atKeyPut(&keys[i], new Counted(i, &live)));
        {
            Counted refused(-1, &live);  // a key already there is refused
            EXPECT_FALSE(d.atKeyPut(&keys[3], &refused));
        }
        // Every odd key goes, enough to close the gaps on the way.
        for (int i = 1; i < 200; i += 2) {
            Counted* out = d.removeKey(&keys[i]);
            ASSERT_TRUE(out);
            EXPECT_EQ(out->value, i);
            delete out;
        }
        EXPECT_EQ(d.removeKey(&keys[1]), nullptr);
        EXPECT_EQ(d.count(), 100);
        std::vector<int> even;
        for (int i = 0; i < 200; i += 2) even.push_back(i);
        EXPECT_EQ(Walk(d), even);
        for (int i = 0; i < 200; ++i) {
            Counted* found = d.getValueAtKey(&keys[i]);
            if (i % 2) {
                EXPECT_EQ(found, nullptr);
            } else {
                ASSERT_TRUE(found);
                EXPECT_EQ(found->value, i);
            }
        }
        // A key put back goes to the end.
        ASSERT_TRUE(d.atKeyPut(&keys[1], new Counted(1, &live)));
        EXPECT_EQ(Walk(d).back(), 1);
        // A few gaps, left in place, are walked past.
        for (int i : {0, 2, 198}) delete d.removeKey(&keys[i]);
        EXPECT_EQ(Walk(d).front(), 4);
        EXPECT_EQ(d.count(), 98);
        EXPECT_EQ(live, 98);
    }
    EXPECT_EQ(live, 0);
}

// A lookup that adds what it misses makes the value only for a new key; a
// value that cannot be made leaves the dictionary as it was.
TEST(SceneDictionary, ALookupThatAddsMakesOnlyWhatIsMissing) {
    int live = 0;
    std::vector<int> keys(40);
    {
        ObjectDictionary<int, Counted> d;
        int made = 0;
        auto make = [&](int v) {
            return [&, v] {
                ++made;
                return new Counted(v, &live);
            };
        };
        for (int i = 0; i < 40; ++i) EXPECT_EQ(d.getValueOrPut(&keys[i], make(i))->value, i);
        for (int i = 0; i < 40; ++i) EXPECT_EQ(d.getValueOrPut(&keys[i], make(-1))->value, i);
        EXPECT_EQ(made, 40);
        delete d.removeKey(&keys[7]);
        EXPECT_THROW(
            d.getValueOrPut(&keys[7], [&]() -> Counted* { throw std::runtime_error("no"); }),
            std::runtime_error);
        EXPECT_EQ(d.getValueAtKey(&keys[7]), nullptr);
        EXPECT_EQ(d.count(), 39);
        EXPECT_EQ(Walk(d).size(), 39u);
        EXPECT_EQ(d.getValueOrPut(&keys[7], make(70))->value, 70);
        EXPECT_EQ(Walk(d).back(), 70);
        EXPECT_EQ(live, 40);
    }
    EXPECT_EQ(live, 0);
}

}  // namespace
