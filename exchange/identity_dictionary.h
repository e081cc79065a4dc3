#pragma once

// A dictionary keyed by object identity that owns its values and yields its
// entries in the order they were first put in, so that an export writes its
// groups in a fixed order from run to run.

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

template <class Key, class Value>
class IdentityDictionary {
  public:
    using Entry = std::pair<const Key*, std::unique_ptr<Value>>;

    // The value under the key, null when there is none.
    Value* Find(const Key* key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : entries_[it->second].second.get();
    }
    // The value under the key, a new one put in on first use.
    Value& At(const Key* key) {
        auto [it, added] = index_.emplace(key, entries_.size());
        if (added) entries_.emplace_back(key, std::make_unique<Value>());
        return *entries_[it->second].second;
    }
    void Put(const Key* key, std::unique_ptr<Value> value) {
        auto [it, added] = index_.emplace(key, entries_.size());
        if (added)
            entries_.emplace_back(key, std::move(value));
        else
            entries_[it->second].second = std::move(value);
    }
    int Count() const { return static_cast<int>(entries_.size()); }
    bool Empty() const { return entries_.empty(); }
    void Clear() {
        entries_.clear();
        index_.clear();
    }
    // For range-for, which asks for these names.
    // NOLINTNEXTLINE(readability-identifier-naming)
    typename std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    // NOLINTNEXTLINE(readability-identifier-naming)
    typename std::vector<Entry>::const_iterator end() const { return entries_.end(); }

  private:
    std::vector<Entry> entries_;
    std::unordered_map<const Key*, std::size_t> index_;
};
