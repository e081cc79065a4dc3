#include "numerics/parallel_for.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Every index runs exactly once, on one thread or many, none for no work.
TEST(ParallelFor, RunsEveryIndexOnce) {
    for (unsigned threads : {0u, 1u, 3u, 64u})
        for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(1000)}) {
            std::vector<int> runs(n, 0);
            ParallelFor(
                n, [&](std::size_t i) { ++runs[i]; }, threads);
            for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(runs[i], 1) << threads << " " << i;
        }
}

// An exception of the work reaches the caller once the threads have stopped.
TEST(ParallelFor, PassesAnExceptionOn) {
    std::vector<int> runs(200, 0);
    EXPECT_THROW(ParallelFor(
                     runs.size(),
                     [&](std::size_t i) {
                         ++runs[i];
                         if (i == 5) throw std::runtime_error("work failed");
                     },
                     4),
                 std::runtime_error);
    for (int r : runs) EXPECT_LE(r, 1);
}

}  // namespace
