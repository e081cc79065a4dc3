#include "model/pointer_table.h"

#include <cstdint>

std::size_t PointerTable::Home(const void* key) const {
    // Fibonacci hashing of the address: its low bits are alignment.
    auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    h = (h >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & (buckets_.size() - 1);
}

std::size_t PointerTable::BucketOf(const void* key) const {
    const std::size_t mask = buckets_.size() - 1;
    std::size_t b = Home(key);
    while (buckets_[b].key && buckets_[b].key != key) b = (b + 1) & mask;
    return b;
}

const int* PointerTable::Find(const void* key) const {
    if (!key || buckets_.empty()) return nullptr;
    const Bucket& b = buckets_[BucketOf(key)];
    return b.key ? &b.value : nullptr;
}

bool PointerTable::Insert(const void* key, int value) {
    if (!key) return false;
    if (2 * (size_ + 1) > buckets_.size()) Rehash(buckets_.empty() ? 64 : 2 * buckets_.size());
    Bucket& b = buckets_[BucketOf(key)];
    if (b.key) return false;
    b = {key, value};
    ++size_;
    return true;
}

bool PointerTable::Erase(const void* key) {
    if (!key || buckets_.empty()) return false;
    std::size_t gap = BucketOf(key);
    if (!buckets_[gap].key) return false;
    // Backward shift: later entries of the run move into the gap, so no
    // deleted markers are needed. An entry may fill the gap when its home is
    // not cyclically within (gap, b].
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t b = (gap + 1) & mask; buckets_[b].key; b = (b + 1) & mask) {
        if (((b - Home(buckets_[b].key)) & mask) >= ((b - gap) & mask)) {
            buckets_[gap] = buckets_[b];
            gap = b;
        }
    }
    buckets_[gap] = Bucket{};
    --size_;
    return true;
}

void PointerTable::Clear(std::size_t expected) {
    std::size_t buckets = 64;
    while (buckets < 2 * expected) buckets *= 2;
    buckets_.assign(buckets, Bucket{});
    size_ = 0;
}

void PointerTable::Rehash(std::size_t buckets) {
    std::vector<Bucket> old;
    old.swap(buckets_);
    buckets_.assign(buckets, Bucket{});
    for (const Bucket& b : old)
        if (b.key) buckets_[BucketOf(b.key)] = b;
}
