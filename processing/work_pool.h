#pragma once

// A few threads that share out a computation in parts. The calling thread
// does part 0 itself, so a pool of one thread runs everything in place; the
// others wait on a condition while idle (they never spin). Each part must
// write only what no other part touches: sums over parts are formed apart
// and added by the caller in the parts' order, so a result does not depend
// on which thread finished first.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkPool {
  public:
    // At most `threads` threads (the caller included); 0 chooses from the
    // machine's cores, capped at kMostThreads.
    explicit WorkPool(int threads = 0);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    static constexpr int kMostThreads = 8;

    int Threads() const { return threads_; }
    // Runs part(k) for every k in [0, parts) and returns when all are done;
    // part 0 runs on the calling thread, each further part on a thread of
    // its own (parts beyond Threads() wait for one). An exception of a part
    // is rethrown here (the lowest part's first) after every part ended.
    void Run(int parts, const std::function<void(int)>& part);
    // The range [begin, end) of part k of `parts` equal parts of [0, count).
    static void Share(std::size_t count, int parts, int k, std::size_t* begin, std::size_t* end);

  private:
    void Serve();

    int threads_ = 1;
    std::vector<std::thread> pool_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    int parts_ = 0;
    int next_ = 0;     // the next part to take
    int running_ = 0;  // parts taken and not yet ended
    bool stop_ = false;
    std::vector<std::exception_ptr> errors_;
};
