#pragma once

// Storage for the many small objects of one size that a project is made of
// (its marks and points). They are taken from the system in aligned blocks
// of 2 MiB that the system may back with large pages: a project of a
// hundred thousand marks then costs a few dozen page faults on its first
// open instead of tens of thousands, and the marks of one photograph lie
// together. A block goes back to the system when its last object is freed.
//
// A class takes its storage from a pool with its own operator new and
// delete (VANTREL_POOLED_STORAGE). Objects of a derived class, whose size
// differs, keep the general allocator. Under the address sanitizer every
// object keeps the general allocator too, so that its checks still see each
// one.

#include <cstddef>
#include <mutex>

class ObjectPool {
  public:
    // Objects of `objectSize` bytes, aligned for any type.
    explicit ObjectPool(std::size_t objectSize);
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    // A pool lives as long as the program (see VANTREL_DEFINE_POOLED_STORAGE):
    // objects that statics free at exit still find it.
    ~ObjectPool() = delete;

    // Throws std::bad_alloc when the system has no block to give.
    void* Allocate();
    void Release(void* object) noexcept;

    // Gives the empty block kept against churn back to the system.
    void Trim() noexcept;

    std::size_t ObjectSize() const { return size_; }
    // Bytes of blocks held from the system.
    std::size_t BytesHeld() const;

    static constexpr std::size_t kBlockSize = std::size_t(2) << 20;
    // False when objects take the general allocator (sanitizer builds).
    static constexpr bool Enabled() {
#if defined(__SANITIZE_ADDRESS__)
        return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return false;
#else
        return true;
#endif
#else
        return true;
#endif
    }

  private:
    struct Block;
    Block* NewBlock();
    void Unlink(Block* block);
    void Link(Block* block);

    const std::size_t size_;
    std::size_t perBlock_ = 0;
    mutable std::mutex lock_;
    Block* room_ = nullptr;   // blocks with room, most recent first
    Block* spare_ = nullptr;  // one empty block kept against churn
    std::size_t blocks_ = 0;
};

// In a class's declaration: its objects (not those of derived classes) take
// their storage from a pool of their own.
#define VANTREL_POOLED_STORAGE(Class)                                                    \
  public:                                                                                \
    static void* operator new(std::size_t size) {                                        \
        return size == sizeof(Class) && ObjectPool::Enabled() ? Class::Pool().Allocate() \
                                                              : ::operator new(size);    \
    }                                                                                    \
    static void operator delete(void* object, std::size_t size) noexcept {               \
        if (size == sizeof(Class) && ObjectPool::Enabled())                              \
            Class::Pool().Release(object);                                               \
        else                                                                             \
            ::operator delete(object);                                                   \
    }                                                                                    \
    static ObjectPool& Pool();                                                           \
                                                                                         \
  private:

// In the class's source file.
#define VANTREL_DEFINE_POOLED_STORAGE(Class)                           \
    ObjectPool& Class::Pool() {                                        \
        static ObjectPool* const pool = new ObjectPool(sizeof(Class)); \
        return *pool;                                                  \
    }
