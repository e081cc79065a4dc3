#pragma once

// The memory of objects that a scene makes and frees by the thousand (its
// cubes, their records, their vertices), kept per thread and per size for
// the next ones instead of going back to the heap: a scene freed and built
// again, or a new scene after an old one, then takes its memory from a list
// instead of splitting and joining the heap's free chunks. A list keeps at
// most kKept blocks; the rest go back to the heap, and all of them when the
// thread ends.
//
// Tag tells the kinds apart, so that each has lists of its own.

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

template <class Tag>
class RecycledBlocks {
  public:
    static constexpr std::size_t kKept = std::size_t{1} << 17;
    // Whether blocks are kept at all: under the address sanitizer none are,
    // so that it still sees a freed object used.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kKeeps = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool kKeeps = false;
#else
    static constexpr bool kKeeps = true;
#endif
#else
    static constexpr bool kKeeps = true;
#endif

    // A block of `size` bytes, aligned as operator new aligns; throws
    // std::bad_alloc.
    static void* take(std::size_t size) {
        if (std::vector<void*>* list = listOf(size); list && !list->empty()) {
            void* p = list->back();
            list->pop_back();
            return p;
        }
        return ::operator new(size);
    }
    // The same, null when there is no memory.
    static void* takeOrNull(std::size_t size) noexcept {
        try {
            return take(size);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    // A block that take gave for `size` bytes, or null.
    static void give(void* p, std::size_t size) noexcept {
        if (!p) return;
        try {
            std::vector<void*>* list = listOf(size);
            if (list && list->size() < kKept) {
                list->push_back(p);
                return;
            }
        } catch (const std::bad_alloc&) {
        }
        ::operator delete(p);
    }

  private:
    // Sizes in steps of 8 bytes up to this many bytes are kept.
    static constexpr std::size_t kStep = 8;
    static constexpr std::size_t kLargest = 4096;

    struct Lists {
        std::vector<std::vector<void*>> bySize;
        bool* gone;
        explicit Lists(bool* goneFlag) : gone(goneFlag) {}
        Lists(const Lists&) = delete;
        Lists& operator=(const Lists&) = delete;
        ~Lists() {
            for (auto& list : bySize)
                for (void* p : list) ::operator delete(p);
            *gone = true;
        }
    };

    // The list of blocks of exactly `size` bytes; null for a size not kept,
    // and once the thread's lists are gone (an object freed late as the
    // thread or the program ends goes straight to the heap).
    static std::vector<void*>* listOf(std::size_t size) {
        if (!kKeeps || size == 0 || size > kLargest || size % kStep != 0) return nullptr;
        thread_local bool gone = false;
        if (gone) return nullptr;
        thread_local Lists lists(&gone);
        const std::size_t at = size / kStep - 1;
        if (lists.bySize.size() <= at) lists.bySize.resize(kLargest / kStep);
        return &lists.bySize[at];
    }
};

// An allocator for the containers of such objects (the vertices of a cube),
// over the same lists.
template <class T, class Tag>
struct RecycledAllocator {
    using value_type = T;
    RecycledAllocator() = default;
    template <class U>
    explicit RecycledAllocator(const RecycledAllocator<U, Tag>& /*other*/) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(RecycledBlocks<Tag>::take(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { RecycledBlocks<Tag>::give(p, n * sizeof(T)); }

    friend bool operator==(const RecycledAllocator&, const RecycledAllocator&) { return true; }
    friend bool operator!=(const RecycledAllocator&, const RecycledAllocator&) { return false; }
};
