#pragma once

// A hash table from object addresses to an int, open-addressed with linear
// probing and no allocation per entry. Keys are only compared, never
// dereferenced, so an address whose object is gone may still be asked about.

#include <cstddef>
#include <vector>

// NOLINTBEGIN(readability-identifier-naming): a container, named as the
// platform's containers name their operations.
class PointerTable {
  public:
    std::size_t size() const { return size_; }
    // The value stored for `key`, or null (also for a null key).
    const int* Find(const void* key) const;
    int* Find(const void* key) {
        return const_cast<int*>(static_cast<const PointerTable*>(this)->Find(key));
    }
    bool Contains(const void* key) const { return Find(key) != nullptr; }
    // False when the key is null or already present (its value kept).
    bool Insert(const void* key, int value);
    bool Erase(const void* key);
    // Empties the table, sized for `expected` entries.
    void Clear(std::size_t expected = 0);

  private:
    struct Bucket {
        const void* key = nullptr;
        int value = 0;
    };
    std::size_t Home(const void* key) const;
    std::size_t BucketOf(const void* key) const;  // the key's or the empty one ending its run
    void Rehash(std::size_t buckets);

    // At most half in use, so that probe runs stay short.
    std::vector<Bucket> buckets_;
    std::size_t size_ = 0;
};
// NOLINTEND(readability-identifier-naming)
