#pragma once

#include <cstddef>
#include <vector>

#include "platform/d3drm/d3drm_types.h"

class Feature;
class IDirect3DRMMesh;
class ObjectPoint;

// What the scene holds for one object point: its cube, the features whose
// visuals are built from it, and its smooth normal.
struct ScenePointAssoc {
    explicit ScenePointAssoc(ObjectPoint* op) : point(op) {}
    ScenePointAssoc(const ScenePointAssoc&) = delete;
    ScenePointAssoc& operator=(const ScenePointAssoc&) = delete;
    ~ScenePointAssoc();
    // A scene holds one record per point and a rebuild replaces them all:
    // the records' memory is kept for the next ones.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    ObjectPoint* point;
    IDirect3DRMMesh* d3drmObj = nullptr;
    std::vector<Feature*> features;
    D3DVECTOR normal{0, 0, 0};
};
