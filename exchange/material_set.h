#pragma once

// One material's share of one object: the features written without texture
// and, per photograph, the features textured from it.

#include <vector>

#include "viewer3d/scene_dictionary.h"

class Feature;
class Photograph;

using FeatureList = std::vector<Feature*>;

class MaterialSet {
  public:
    FeatureList plain;
    ObjectDictionary<Photograph, FeatureList> photoGrps;
};
