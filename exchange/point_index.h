#pragma once

// The object points of one object or face set, each once, in order of first
// use, with the position of each found at once: the vertex list that faces
// refer to by number.

#include <unordered_map>
#include <vector>

class ObjectPoint;

class PointIndex {
  public:
    // Appends the point unless it is already there.
    void Add(ObjectPoint* point) {
        if (index_.emplace(point, static_cast<int>(points_.size())).second)
            points_.push_back(point);
    }
    // The point's position from 0, -1 when it is not in the list.
    int IndexOf(const ObjectPoint* point) const {
        auto it = index_.find(point);
        return it == index_.end() ? -1 : it->second;
    }
    const std::vector<ObjectPoint*>& Points() const { return points_; }
    int Count() const { return static_cast<int>(points_.size()); }

  private:
    std::vector<ObjectPoint*> points_;
    std::unordered_map<const ObjectPoint*, int> index_;
};
