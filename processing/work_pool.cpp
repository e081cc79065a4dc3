/*
 * Shares a job's parts between worker threads and the caller. Run publishes the job under mutex_
 * and wakes the workers; Serve and Run then both draw part numbers from next_ until it reaches
 * parts_. The fields describe one job, so one Run must end before another begins.
 */
#include "processing/work_pool.h"

#include <algorithm>

WorkPool::WorkPool(int threads) {
    if (threads <= 0)
        threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(kMostThreads)));
    threads_ = std::max(threads, 1);
}

WorkPool::~WorkPool() {
    {
        // stop_ changes under the mutex, so a worker cannot test it, miss the notification and
        // then sleep through the join.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : pool_) t.join();
}

// Both bounds round down and each end is the next part's begin, so there are no gaps: 5 items in 3
// parts give [0,1), [1,3) and [3,5).
void WorkPool::Share(std::size_t count, int parts, int k, std::size_t* begin, std::size_t* end) {
    const std::size_t n = std::size_t(std::max(parts, 1));
    *begin = count * std::size_t(k) / n;
    *end = count * (std::size_t(k) + 1) / n;
}

void WorkPool::Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || (job_ && next_ < parts_); });
        if (stop_) return;
        const int k = next_++;
        ++running_;
        const std::function<void(int)>* job = job_;
        lock.unlock();
        std::exception_ptr error;
        try {
            (*job)(k);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error) errors_[std::size_t(k)] = error;
        if (--running_ == 0 && next_ >= parts_) done_.notify_all();
    }
}

void WorkPool::Run(int parts, const std::function<void(int)>& part) {
    if (parts <= 0) return;
    if (parts == 1 || threads_ == 1) {
        // in place, in order: exactly what one thread would do
        for (int k = 0; k < parts; ++k) part(k);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Workers start with the first shared job and stay until the destructor, one fewer than
    // threads_ because the caller works too.
    if (pool_.empty())
        for (int t = 1; t < threads_; ++t) pool_.emplace_back([this] { Serve(); });
    job_ = &part;
    parts_ = parts;
    next_ = 1;  // part 0 is the caller's
    running_ = 0;
    errors_.assign(std::size_t(parts), nullptr);
    lock.unlock();
    wake_.notify_all();
    std::exception_ptr first;
    try {
        part(0);
    } catch (...) {
        first = std::current_exception();
    }
    lock.lock();
    // The caller takes the parts no thread has taken yet.
    while (next_ < parts_) {
        const int k = next_++;
        ++running_;
        lock.unlock();
        try {
            part(k);
        } catch (...) {
            lock.lock();
            errors_[std::size_t(k)] = std::current_exception();
            lock.unlock();
        }
        lock.lock();
        --running_;
    }
    // Workers may still be inside the caller's function, which must outlive them, and errors_ is
    // complete only when running_ is 0.
    done_.wait(lock, [this] { return running_ == 0; });
    job_ = nullptr;
    if (!first)
        for (const std::exception_ptr& e : errors_)
            if (e) {
                first = e;
                break;
            }
    errors_.clear();
    lock.unlock();
    if (first) std::rethrow_exception(first);
}
