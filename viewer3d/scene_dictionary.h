#pragma once

// A dictionary from a model object to what was made for it (by the scene
// maker, or by a model exporter grouping what it writes), keyed by the
// object's identity (two materials that look alike are still two entries)
// and walked in the order the entries were put in, so that a build or an
// export is the same from run to run. The drop policy says what happens to
// a value when its entry goes: deleted, released, or left alone.

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/views/pointer_index.h"
#include "services/assertion.h"

struct DeleteSceneValue {
    template <class T>
    void operator()(T* value) const {
        delete value;
    }
};
// Materials and textures may still be set on a mesh: only the dictionary's
// reference goes.
struct ReleaseSceneValue {
    template <class T>
    void operator()(T* value) const {
        value->Release();
    }
};
struct KeepSceneValue {
    template <class T>
    void operator()(T*) const {}
};

template <class Key, class Value, class Drop>
class SceneDictionary {
    // The dictionary interface of the library's own containers, in their case.
    // NOLINTBEGIN(readability-identifier-naming)
  public:
    using Entry = std::pair<Key*, Value*>;

    SceneDictionary() = default;
    SceneDictionary(const SceneDictionary&) = delete;
    SceneDictionary& operator=(const SceneDictionary&) = delete;
    ~SceneDictionary() { DropAll(); }

    // Adds a pair; false when the key is present already.
    bool atKeyPut(Key* key, Value* value) {
        VANTREL_ASSERT(value);
        if (!index_.insert(key, entries_.size())) return false;
        entries_.emplace_back(key, value);
        return true;
    }
    // The value under the key, a new one put in on first use; only for a
    // dictionary that owns its values.
    Value& At(Key* key) {
        static_assert(std::is_same_v<Drop, DeleteSceneValue>);
        return *getValueOrPut(key, [] { return new Value(); });
    }
    // The value under the key; when absent, the one that make() gives is
    // put in, found and added with one search of the index.
    template <class Make>
    Value* getValueOrPut(Key* key, Make&& make) {
        entries_.emplace_back(key, nullptr);
        std::size_t known = PointerIndex<Key>::kAbsent;
        try {
            known = index_.findOrInsert(key, entries_.size() - 1);
        } catch (...) {
            entries_.pop_back();
            throw;
        }
        if (known != PointerIndex<Key>::kAbsent) {
            entries_.pop_back();
            return entries_[known].second;
        }
        try {
            Value* made = make();
            VANTREL_ASSERT(made);
            entries_.back().second = made;
            return made;
        } catch (...) {
            index_.erase(key);
            entries_.pop_back();
            throw;
        }
    }
    Value* getValueAtKey(const Key* key) const {
        const std::size_t at = index_.find(key);
        return at == PointerIndex<Key>::kAbsent ? nullptr : entries_[at].second;
    }
    // Removes the pair and hands its value back (not dropped); null when
    // the key is absent. The entry leaves a gap in the order, closed up
    // once gaps outnumber the entries, so that removing many keys costs
    // constant time each.
    Value* removeKey(const Key* key) {
        const std::size_t at = index_.find(key);
        if (at == PointerIndex<Key>::kAbsent) return nullptr;
        Entry& entry = entries_[at];
        Value* value = entry.second;
        index_.erase(key);
        entry = Entry(nullptr, nullptr);
        if (++gaps_ > kGapsKept && gaps_ * 2 > entries_.size()) CloseGaps();
        return value;
    }
    // Drops every value and empties the dictionary.
    void Reset(int sizeHint) {
        DropAll();
        Reserve(sizeHint);
    }
    // Room for this many entries without growing.
    void Reserve(int entries) {
        const auto n = static_cast<std::size_t>(entries > 0 ? entries : 0);
        entries_.reserve(n);
        index_.reserve(n);
    }
    int count() const { return static_cast<int>(entries_.size() - gaps_); }

    // Walks the entries in the order they were put in, past the gaps.
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator() = default;
        const_iterator(const Entry* at, const Entry* end) : at_(at), end_(end) { Skip(); }
        reference operator*() const { return *at_; }
        pointer operator->() const { return at_; }
        const_iterator& operator++() {
            ++at_;
            Skip();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

      private:
        void Skip() {
            while (at_ != end_ && !at_->second) ++at_;
        }
        const Entry* at_ = nullptr;
        const Entry* end_ = nullptr;
    };
    const_iterator begin() const {
        const Entry* first = entries_.data();
        return const_iterator(first, first + entries_.size());
    }
    const_iterator end() const {
        const Entry* last = entries_.data() + entries_.size();
        return const_iterator(last, last);
    }

    // NOLINTEND(readability-identifier-naming)

  private:
    // Gaps below this many are left in place.
    static constexpr std::size_t kGapsKept = 32;

    // The values are dropped after the dictionary is empty, so that a value
    // whose drop reaches back into it finds a sound one; its storage is
    // kept for the next filling.
    void DropAll() {
        std::vector<Entry> entries;
        entries.swap(entries_);
        index_.clear();
        gaps_ = 0;
        for (auto& [key, value] : entries)
            if (value) Drop()(value);
        entries.clear();
        if (entries_.empty()) entries_.swap(entries);
    }
    void CloseGaps() {
        std::size_t to = 0;
        for (std::size_t from = 0; from < entries_.size(); ++from) {
            if (!entries_[from].second) continue;
            if (to != from) {
                entries_[to] = entries_[from];
                index_.assign(entries_[to].first, to);
            }
            ++to;
        }
        entries_.resize(to);
        gaps_ = 0;
    }

    // A removed entry stays as a gap (no value) until the gaps are closed.
    std::vector<Entry> entries_;
    std::size_t gaps_ = 0;
    PointerIndex<Key> index_;
};

class CameraStation;
class IDirect3DRMFrame;
class IDirect3DRMMaterial;
class IDirect3DRMTexture;
class Material;
class Photograph;

template <class Key, class Value>
using ObjectDictionary = SceneDictionary<Key, Value, DeleteSceneValue>;
using D3DMaterialDictionary = SceneDictionary<Material, IDirect3DRMMaterial, ReleaseSceneValue>;
using D3DTextureDictionary = SceneDictionary<Photograph, IDirect3DRMTexture, ReleaseSceneValue>;
using D3DFrameDictionary = SceneDictionary<CameraStation, IDirect3DRMFrame, ReleaseSceneValue>;
