#pragma once

// Runs work(i) for every i in [0, n) on up to `threads` threads of the
// standard library (0: as many as the machine has cores, at most 8), the
// calling thread among them. Which thread takes which i depends on timing,
// so work(i) must write only to what belongs to i: the caller then reads
// the results in the order of i, and they never depend on the threads. The
// first exception thrown by a work(i) is passed on to the caller once every
// thread has stopped; the work not yet begun is then skipped.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

template <class Work>
void ParallelFor(std::size_t n, Work&& work, unsigned threads = 0) {
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    threads = unsigned(std::min<std::size_t>(threads, n));
    if (threads <= 1) {
        for (std::size_t i = 0; i < n; ++i) work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex guard;
    std::exception_ptr first;
    auto run = [&] {
        for (std::size_t i; !failed.load(std::memory_order_relaxed) && (i = next++) < n;) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(guard);
                if (!first) first = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(run);
    run();
    for (std::thread& t : pool) t.join();
    if (first) std::rethrow_exception(first);
}
