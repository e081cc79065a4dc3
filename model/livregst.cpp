#include "model/livregst.h"

#include "platform/views/vordcoll.h"

#include <cstdint>

VObject* LiveRegistry::add(VObject* member) {
    if (!member || Find(member) >= 0) return member;
    // At most half the buckets in use, so that probes stay short.
    if (2 * (static_cast<std::size_t>(live_) + 1) > buckets_.size())
        Rehash(buckets_.empty() ? 64 : 2 * buckets_.size());
    Insert(member, static_cast<int>(slots_.size()));
    slots_.push_back(member);
    ++live_;
    return member;
}

VObject* LiveRegistry::removeSame(VObject* member) {
    std::ptrdiff_t bucket = Find(member);
    if (bucket < 0) return nullptr;
    slots_[static_cast<std::size_t>(buckets_[static_cast<std::size_t>(bucket)].slot)] = nullptr;
    EraseBucket(static_cast<std::size_t>(bucket));
    --live_;
    const std::size_t holes = slots_.size() - static_cast<std::size_t>(live_);
    if (holes > 32 && holes > static_cast<std::size_t>(live_)) CloseHoles();
    return member;
}

void LiveRegistry::CopyTo(VOrdCollect& out) const {
    out.removeAll();
    out.resize(live_);
    for (VObject* m : *this) out.add(m);
}

std::size_t LiveRegistry::Home(const VObject* member) const {
    // Fibonacci hashing of the address: the low bits are alignment.
    auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(member));
    h = (h >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & (buckets_.size() - 1);
}

std::ptrdiff_t LiveRegistry::Find(const VObject* member) const {
    if (!member || buckets_.empty()) return -1;
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t b = Home(member);; b = (b + 1) & mask) {
        if (buckets_[b].key == member) return static_cast<std::ptrdiff_t>(b);
        if (!buckets_[b].key) return -1;
    }
}

void LiveRegistry::Insert(const VObject* member, int slot) {
    const std::size_t mask = buckets_.size() - 1;
    std::size_t b = Home(member);
    while (buckets_[b].key) b = (b + 1) & mask;
    buckets_[b] = {member, slot};
}

void LiveRegistry::Rehash(std::size_t buckets) {
    std::vector<Bucket> old;
    old.swap(buckets_);
    buckets_.assign(buckets, Bucket{});
    for (const Bucket& b : old)
        if (b.key) Insert(b.key, b.slot);
}

void LiveRegistry::EraseBucket(std::size_t bucket) {
    // Backward shift: later members of the probe run move into the gap, so
    // no deleted markers are needed.
    const std::size_t mask = buckets_.size() - 1;
    std::size_t gap = bucket;
    for (std::size_t b = (gap + 1) & mask; buckets_[b].key; b = (b + 1) & mask) {
        std::size_t home = Home(buckets_[b].key);
        // The member may fill the gap when its home is not cyclically in (gap, b].
        if (((b - home) & mask) >= ((b - gap) & mask)) {
            buckets_[gap] = buckets_[b];
            gap = b;
        }
    }
    buckets_[gap] = Bucket{};
}

void LiveRegistry::CloseHoles() {
    std::size_t to = 0;
    for (VObject* m : slots_)
        if (m) slots_[to++] = m;
    slots_.resize(to);
    // The slots moved: the table is rebuilt at a size for the members left.
    std::size_t buckets = 64;
    while (buckets < 2 * to) buckets *= 2;
    buckets_.assign(buckets, Bucket{});
    for (std::size_t i = 0; i < to; ++i) Insert(slots_[i], static_cast<int>(i));
}
