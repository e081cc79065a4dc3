#include "viewer3d/scene_dictionary.h"

#include <gtest/gtest.h>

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

}  // namespace
