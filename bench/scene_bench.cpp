// The scene maker on a project of 30,000 processed points in 300 rows with a
// line along every row: the whole scene build against filling the same
// vertex and index arrays directly (ref_ms, ratio = ours / reference;
// target within 2), and the incremental update after moving one point
// (target under 1 ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "features/feature_collection.h"
#include "features/line.h"
#include "features/object_point.h"
#include "model/project.h"
#include "numerics/point_3d_random.h"
#include "platform/d3drm/i_direct3drm.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "services/changable_collection.h"
#include "viewer3d/x_scene_maker.h"

namespace {

constexpr int kRows = 300;
constexpr int kPerRow = 100;

Point3DRandom At(double x, double y, double z) {
    return Point3DRandom(RandomVariable(x), RandomVariable(y), RandomVariable(z));
}

std::unique_ptr<Project> MakeProject() {
    auto project = std::make_unique<Project>();
    for (int r = 0; r < kRows; ++r) {
        ObjectPoint* first = nullptr;
        ObjectPoint* last = nullptr;
        for (int i = 0; i < kPerRow; ++i) {
            auto* p = new ObjectPoint(project->GetObjectPoints(), project->NextPointId(), nullptr);
            project->GetObjectPoints()->add(p);
            p->SetApproximation(At(i * 0.1, r * 0.1, 0.01 * ((i * r) % 7)));
            p->SetProcessed(1);
            if (!first) first = p;
            last = p;
        }
        auto* line = new Line(nullptr, 0);
        line->AddObjectPoint(first);
        line->AddObjectPoint(last);
        project->GetFeatures()->add(line);
    }
    return project;
}

// The cubes' arrays as the scene holds them, filled directly.
double DirectArrays(Project& project) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<D3DRMVERTEX> vertices;
    std::vector<unsigned> indices;
    ChangableCollection* points = project.GetObjectPoints();
    for (int i = 0; i < points->count(); ++i) {
        Point3DRandom p;
        static_cast<ObjectPoint*>(points->idAt(i))->GetApproximation(p);
        std::vector<D3DRMVERTEX> v(24);
        for (int k = 0; k < 24; ++k)
            v[k].position = D3DVECTOR{float(p.x().Value() + (k & 1) * 0.01),
                                      float(p.y().Value() + (k & 2) * 0.01), float(-p.z().Value())};
        std::vector<unsigned> f(36);
        for (int k = 0; k < 36; ++k) f[k] = static_cast<unsigned>(k % 24);
        vertices.insert(vertices.end(), v.begin(), v.end());
        indices.insert(indices.end(), f.begin(), f.end());
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_SceneBuild(benchmark::State& state) {
    std::unique_ptr<Project> project = MakeProject();
    XSceneMaker maker(project.get());
    maker.export_ = 0;
    maker.modelSize = 5.0;
    double ours = 0, reference = 0;
    for (auto _ : state) {
        IDirect3DRMFrame* scene = nullptr;
        maker.lpD3DRM->CreateFrame(nullptr, &scene);
        const auto start = std::chrono::steady_clock::now();
        maker.BuildScene(scene);
        ours += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        reference += DirectArrays(*project);
        state.PauseTiming();
        scene->Release();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ref_ms"] = reference / n;
    state.counters["ratio"] = ours / reference;
}
BENCHMARK(BM_SceneBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MovePoint(benchmark::State& state) {
    std::unique_ptr<Project> project = MakeProject();
    XSceneMaker maker(project.get());
    maker.export_ = 0;
    IDirect3DRMFrame* scene = nullptr;
    maker.lpD3DRM->CreateFrame(nullptr, &scene);
    maker.BuildScene(scene);
    // The first point of a row: its cube and its row's line are rebuilt.
    auto* point = static_cast<ObjectPoint*>(project->GetObjectPoints()->idAt(kPerRow * 10));
    int i = 0;
    for (auto _ : state) {
        point->SetApproximation(At(0, 1.0, 0.001 * (++i % 10)));
        maker.AddPoint(point, scene);
    }
    scene->Release();
}
BENCHMARK(BM_MovePoint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
