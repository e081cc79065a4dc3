#pragma once

// A dictionary from a model object to what was made for it (by the scene
// maker, or by a model exporter grouping what it writes), keyed by the
// object's identity (two materials that look alike are still two entries)
// and walked in the order the entries were put in, so that a build or an
// export is the same from run to run. The drop policy says what happens to
// a value when its entry goes: deleted, released, or left alone.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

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
        auto [it, added] = index_.emplace(key, entries_.size());
        if (!added) return false;
        entries_.emplace_back(key, value);
        return true;
    }
    // The value under the key, a new one put in on first use; only for a
    // dictionary that owns its values.
    Value& At(Key* key) {
        static_assert(std::is_same_v<Drop, DeleteSceneValue>);
        if (Value* known = getValueAtKey(key)) return *known;
        auto made = std::make_unique<Value>();
        VANTREL_ASSERT(atKeyPut(key, made.get()));
        return *made.release();
    }
    Value* getValueAtKey(const Key* key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : entries_[it->second].second;
    }
    // Removes the pair and hands its value back (not dropped); null when
    // the key is absent.
    Value* removeKey(const Key* key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        const std::size_t at = it->second;
        Value* value = entries_[at].second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        for (auto& [k, i] : index_)
            if (i > at) --i;
        return value;
    }
    // Drops every value and empties the dictionary.
    void Reset(int sizeHint) {
        DropAll();
        index_.reserve(static_cast<std::size_t>(sizeHint > 0 ? sizeHint : 0));
    }
    int count() const { return static_cast<int>(entries_.size()); }
    typename std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    // NOLINTEND(readability-identifier-naming)

  private:
    void DropAll() {
        std::vector<Entry> entries;
        entries.swap(entries_);
        index_.clear();
        for (auto& [key, value] : entries) {
            VANTREL_ASSERT(value);
            Drop()(value);
        }
    }

    std::vector<Entry> entries_;
    std::unordered_map<const Key*, std::size_t> index_;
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
