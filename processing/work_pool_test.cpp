#include "processing/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

// Every part runs once, also with more parts than threads, and a pool of one
// thread runs them in place and in order.
TEST(WorkPool, RunsEveryPartOnce) {
    for (int threads : {1, 3, 8}) {
        WorkPool pool(threads);
        for (int parts : {1, 2, 7, 40}) {
            std::vector<int> runs(std::size_t(parts), 0);
            std::vector<int> order;
            pool.Run(parts, [&](int k) {
                ++runs[std::size_t(k)];
                if (threads == 1) order.push_back(k);
            });
            EXPECT_EQ(std::vector<int>(std::size_t(parts), 1), runs) << threads << " " << parts;
            if (threads == 1) {
                std::vector<int> inOrder;
                for (int k = 0; k < parts; ++k) inOrder.push_back(k);
                EXPECT_EQ(inOrder, order);
            }
        }
    }
}

// A part's exception reaches the caller after all parts ended, the lowest
// part's first, and the pool serves the next run.
TEST(WorkPool, ExceptionOfAPartComesBackAfterAllEnded) {
    WorkPool pool(4);
    std::atomic<int> ended{0};
    try {
        pool.Run(12, [&](int k) {
            ++ended;
            if (k == 5 || k == 9) throw std::runtime_error(std::to_string(k));
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("5", e.what());
    }
    EXPECT_EQ(12, ended.load());
    int sum = 0;
    std::vector<int> parts(6, 0);
    pool.Run(6, [&](int k) { parts[std::size_t(k)] = k; });
    for (int k : parts) sum += k;
    EXPECT_EQ(15, sum);
}

TEST(WorkPool, ShareCoversTheRangeInOrder) {
    for (std::size_t count : {std::size_t(0), std::size_t(5), std::size_t(1001)})
        for (int parts : {1, 3, 8}) {
            std::size_t last = 0;
            for (int k = 0; k < parts; ++k) {
                std::size_t begin = 0, end = 0;
                WorkPool::Share(count, parts, k, &begin, &end);
                EXPECT_EQ(last, begin);
                EXPECT_LE(begin, end);
                last = end;
            }
            EXPECT_EQ(count, last);
        }
}
