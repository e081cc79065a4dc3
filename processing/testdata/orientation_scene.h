#pragma once

// The synthetic scene (synthetic.h) without lens distortion, for the
// orientation tests: the orientations work on photo coordinates that are
// not corrected for distortion, so only a scene without it is exact. Tests
// only.

#include "processing/testdata/project_scene.h"
#include "processing/testdata/synthetic.h"

#include <cmath>
#include <random>
#include <vector>

namespace orientation_scene {

// The scene of `o` with every lens term 0 and its marks made again from the
// truth (plus `o.pixelNoise` pixels of normal noise).
inline synthetic::Scene Undistorted(const synthetic::Options& o) {
    synthetic::Scene sc = synthetic::Make(o);
    for (BundleData* d : {&sc.data, &sc.truth})
        for (BundleCamera& c : d->cameras)
            for (int k : {kBundleK1, kBundleK2, kBundleP1, kBundleP2})
                c.value[k].value = c.value[k].apriori = 0.0;
    std::mt19937 rng(o.seed + 17);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<BundleMark> marks;
    for (const BundleMark& old : sc.truth.marks) {
        BundleMark m = old;
        const BundleStation& s = sc.truth.stations[m.station];
        if (!synthetic::MakeMark(s, sc.truth.cameras[s.camera], sc.truth.points[m.point],
                                 o.fiducial, &m))
            continue;
        marks.push_back(m);
    }
    sc.truth.marks = marks;
    for (BundleMark& m : marks) {
        m.a += o.pixelNoise / project_scene::kImageW * normal(rng);
        m.b += o.pixelNoise / project_scene::kImageH * normal(rng);
    }
    sc.data.marks = marks;
    return sc;
}

// World-to-camera rotation and position of a scene station.
inline void StationPose(const BundleStation& s, double m[3][3], double pos[3]) {
    BundleEngine::Rotation(s.value[kBundleOmega].value, s.value[kBundlePhi].value,
                           s.value[kBundleKappa].value, m, nullptr);
    for (int i = 0; i < 3; ++i) pos[i] = s.value[kBundleX + i].value;
}

}  // namespace orientation_scene
