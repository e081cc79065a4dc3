#include "platform/views/pointer_index.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Every answer of the index against a standard map, through a long run of
// adds (plain and with a lookup), moves and removals over few keys (null among them), so that runs
// of neighbouring keys form, wrap round the table's end and are closed up
// again by removals.
TEST(PointerIndex, AgreesWithAMapThroughAddsMovesAndRemovals) {
    std::vector<int> objects(96);
    std::vector<const int*> keys{nullptr};
    for (const int& o : objects) keys.push_back(&o);
    PointerIndex<int> index;
    std::unordered_map<const int*, std::size_t> model;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const int* key = keys[random() % keys.size()];
        const std::size_t position = random() % 1000;
        switch (random() % 4) {
            case 0:
                EXPECT_EQ(index.insert(key, position), model.emplace(key, position).second);
                break;
            case 1: {
                // The position a present key has, else the key put in.
                const auto [it, added] = model.emplace(key, position);
                EXPECT_EQ(index.findOrInsert(key, position),
                          added ? PointerIndex<int>::kAbsent : it->second);
                break;
            }
            case 2:
                EXPECT_EQ(index.erase(key), model.erase(key) == 1);
                break;
            default:
                if (auto it = model.find(key); it != model.end()) {
                    it->second = position;
                    EXPECT_TRUE(index.assign(key, position));
                } else {
                    EXPECT_FALSE(index.assign(key, position));
                }
        }
        if (step % 5000 == 4999) index.reserve(200);
        ASSERT_EQ(index.size(), model.size()) << "step " << step;
        for (const int* k : keys) {
            auto it = model.find(k);
            ASSERT_EQ(index.find(k), it == model.end() ? PointerIndex<int>::kAbsent : it->second)
                << "step " << step;
        }
    }
    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.find(keys[1]), PointerIndex<int>::kAbsent);
    EXPECT_FALSE(index.erase(keys[1]));
    EXPECT_TRUE(index.insert(keys[1], 3));
    EXPECT_EQ(index.find(keys[1]), 3u);
}

}  // namespace
