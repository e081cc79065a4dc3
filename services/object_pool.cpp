#include "services/object_pool.h"

#include "services/assertion.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

// A block starts with this header; its objects follow, each free one
// holding the next free one. Objects never handed out yet are taken in
// order from `fresh`, so a new block is touched only as far as it is used.
struct ObjectPool::Block {
    Block* previous = nullptr;
    Block* next = nullptr;
    void* freeList = nullptr;
    std::size_t fresh = 0;  // objects handed out from the end of use so far
    std::size_t live = 0;
    bool linked = false;  // in the list of blocks with room
};

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);

std::size_t RoundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

// The block's header takes its first cache line.
constexpr std::size_t kHeaderSize = 64;

// An aligned block straight from the system: twice the size mapped, the
// ends that are not aligned given back.
void* MapBlock() {
    const std::size_t size = ObjectPool::kBlockSize;
    void* mapped =
        ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto start = reinterpret_cast<std::uintptr_t>(mapped);
    auto aligned = (start + size - 1) & ~(std::uintptr_t(size) - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t end = start + 2 * size;
    if (end > aligned + size)
        ::munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
#ifdef MADV_HUGEPAGE
    // Advice only: without large pages the block works the same.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

}  // namespace

ObjectPool::ObjectPool(std::size_t objectSize)
    : size_(RoundUp(objectSize < sizeof(void*) ? sizeof(void*) : objectSize, kAlign)) {
    static_assert(sizeof(Block) <= kHeaderSize && kHeaderSize % kAlign == 0);
    perBlock_ = (kBlockSize - kHeaderSize) / size_;
    VANTREL_ASSERT(perBlock_ > 0);
}

std::size_t ObjectPool::BytesHeld() const {
    std::lock_guard<std::mutex> guard(lock_);
    return blocks_ * kBlockSize;
}

ObjectPool::Block* ObjectPool::NewBlock() {
    if (spare_) {
        Block* block = spare_;
        spare_ = nullptr;
        return block;
    }
    Block* block = new (MapBlock()) Block();
    ++blocks_;
    return block;
}

void ObjectPool::Link(Block* block) {
    block->previous = nullptr;
    block->next = room_;
    if (room_) room_->previous = block;
    room_ = block;
    block->linked = true;
}

void ObjectPool::Unlink(Block* block) {
    if (block->previous)
        block->previous->next = block->next;
    else
        room_ = block->next;
    if (block->next) block->next->previous = block->previous;
    block->previous = block->next = nullptr;
    block->linked = false;
}

void ObjectPool::Trim() noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    if (!spare_) return;
    ::munmap(spare_, kBlockSize);
    spare_ = nullptr;
    --blocks_;
}

void* ObjectPool::Allocate() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!room_) Link(NewBlock());
    Block* block = room_;
    void* object = block->freeList;
    if (object) {
        block->freeList = *static_cast<void**>(object);
    } else {
        object = reinterpret_cast<char*>(block) + kHeaderSize + block->fresh * size_;
        ++block->fresh;
    }
    ++block->live;
    if (!block->freeList && block->fresh == perBlock_) Unlink(block);
    return object;
}

void ObjectPool::Release(void* object) noexcept {
    if (!object) return;
    std::lock_guard<std::mutex> guard(lock_);
    auto* block = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(object) &
                                           ~(std::uintptr_t(kBlockSize) - 1));
    *static_cast<void**>(object) = block->freeList;
    block->freeList = object;
    --block->live;
    if (block->live == 0) {
        if (block->linked) Unlink(block);
        if (!spare_) {
            // Kept, emptied, for the next block wanted: a program that makes
            // and frees a few objects over and over does not map each time.
            *block = Block();
            spare_ = block;
        } else {
            ::munmap(block, kBlockSize);
            --blocks_;
        }
        return;
    }
    if (!block->linked) Link(block);
}
