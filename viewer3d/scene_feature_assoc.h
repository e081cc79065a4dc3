#pragma once

#include <vector>

class Feature;
class IDirect3DRMMesh;
struct ScenePointAssoc;

// What the scene holds for one feature: its mesh and the records of the
// points it is built from.
struct SceneFeatureAssoc {
    explicit SceneFeatureAssoc(Feature* f) : feature(f) {}
    SceneFeatureAssoc(const SceneFeatureAssoc&) = delete;
    SceneFeatureAssoc& operator=(const SceneFeatureAssoc&) = delete;
    ~SceneFeatureAssoc();

    Feature* feature;
    IDirect3DRMMesh* d3drmObj = nullptr;
    std::vector<ScenePointAssoc*> points;
    // A smooth surface element, as last built: its removal must not read a
    // feature that may be gone.
    bool smoothFace = false;
};
