// The scene maker on a project of 300 photographs with their oriented
// camera stations and 30,000 processed points in 300 rows with a line along
// every row: the whole scene build (cubes, tubes, station symbols) against
// filling the same vertex and index arrays directly (ref_ms, ratio = ours /
// reference; target within 2), the same on the BAL Ladybug project (its
// rebuild and its first build), and the incremental update after moving
// one point (target under 1 ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "features/feature_collection.h"
#include "features/line.h"
#include "features/object_point.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/d3drm/i_direct3drm.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_mesh.h"
#include "processing/testdata/bal_project.h"
#include "services/changable_collection.h"
#include "viewer3d/x_scene_maker.h"

namespace {

constexpr int kRows = 300;
constexpr int kPerRow = 100;
constexpr int kPhotos = 300;

Point3DRandom At(double x, double y, double z) {
    return Point3DRandom(RandomVariable(x), RandomVariable(y), RandomVariable(z));
}

std::unique_ptr<Project> MakeProject(int rows = kRows) {
    auto project = std::make_unique<Project>();
    for (int r = 0; r < rows; ++r) {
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
    // The photographs were taken from a ring above the points.
    if (!project->GetCameraLayout()) project->SetCameraLayout(new CameraLayout());
    for (int k = 0; k < kPhotos; ++k) {
        auto* photo = new Photograph(("photo" + std::to_string(k) + ".tif").c_str());
        photo->SetImageSize(3000, 2000);
        project->GetPhotoCollection()->AddPhotograph(photo);
        auto* station = new CameraStation();
        const double a = 2 * 3.14159265358979 * k / kPhotos;
        station->SetPositionAndTarget(At(5 + 8 * std::cos(a), 15 + 8 * std::sin(a), 6),
                                      Point3DDouble(5, 15, 0));
        station->SetPhotograph(photo);
        station->SetOriented(1);
        project->GetCameraLayout()->AddStation(station);
    }
    return project;
}

// The sizes of the arrays the scene holds for one cube, one tube and one
// station symbol, read from a built scene.
struct Sizes {
    std::size_t cube[2] = {0, 0};
    std::size_t tube[2] = {0, 0};
    std::size_t symbol[2] = {0, 0};
};

void Count(IDirect3DRMVisual* visual, std::size_t (&out)[2]) {
    out[0] = out[1] = 0;
    for (const auto& g : visual->RenderGroups()) {
        out[0] += g.vertices.size();
        out[1] += g.indices.size();
    }
}

Sizes SizesOf(XSceneMaker& maker, Project& project) {
    Sizes sizes;
    Count(maker.points.getValueAtKey(static_cast<ObjectPoint*>(project.GetObjectPoints()->idAt(0)))
              ->d3drmObj,
          sizes.cube);
    if (project.GetFeatures()->count() > 0)
        Count(maker.features.getValueAtKey(static_cast<Feature*>(project.GetFeatures()->idAt(0)))
                  ->d3drmObj,
              sizes.tube);
    Count(maker.cameras.begin()->second->Visuals().at(0), sizes.symbol);
    return sizes;
}

// One mesh's arrays, filled directly around a place.
void Fill(std::vector<D3DRMVERTEX>& vertices, std::vector<unsigned>& indices,
          const std::size_t (&size)[2], double x, double y, double z, double s) {
    std::vector<D3DRMVERTEX> v(size[0]);
    for (std::size_t k = 0; k < size[0]; ++k) {
        v[k].position = D3DVECTOR{float(x + ((k & 1) ? s : -s)), float(y + ((k & 2) ? s : -s)),
                                  float(-(z + ((k & 4) ? s : -s)))};
        v[k].normal = D3DVECTOR{float(k & 1), float(k & 2), float(k & 4)};
        v[k].color = 0xFFFFFFFF;
    }
    std::vector<unsigned> f(size[1]);
    for (std::size_t k = 0; k < size[1]; ++k) f[k] = static_cast<unsigned>(k % size[0]);
    vertices.insert(vertices.end(), v.begin(), v.end());
    indices.insert(indices.end(), f.begin(), f.end());
}

// The scene's arrays, filled directly: a cube per point, a tube per line, a
// symbol per station.
double DirectArrays(Project& project, const Sizes& sizes) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<D3DRMVERTEX> vertices;
    std::vector<unsigned> indices;
    ChangableCollection* points = project.GetObjectPoints();
    for (int i = 0; i < points->count(); ++i) {
        Point3DRandom p;
        static_cast<ObjectPoint*>(points->idAt(i))->GetApproximation(p);
        Fill(vertices, indices, sizes.cube, p.x().Value(), p.y().Value(), p.z().Value(), 0.01);
    }
    FeatureCollection* lines = project.GetFeatures();
    for (int i = 0; i < lines->count(); ++i) {
        Point3DRandom a, b;
        auto* line = static_cast<Feature*>(lines->idAt(i));
        line->GetObjectPoint(0)->GetApproximation(a);
        line->GetObjectPoint(1)->GetApproximation(b);
        Fill(vertices, indices, sizes.tube, (a.x().Value() + b.x().Value()) / 2,
             (a.y().Value() + b.y().Value()) / 2, (a.z().Value() + b.z().Value()) / 2, 0.02);
    }
    ChangableCollection* stations = project.GetCameraLayout()->GetStations();
    for (int i = 0; i < stations->count(); ++i) {
        const Point3DRandom p = static_cast<CameraStation*>(stations->idAt(i))->GetPosition();
        Fill(vertices, indices, sizes.symbol, p.x().Value(), p.y().Value(), p.z().Value(), 0.5);
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The whole build on a project (ref_ms, ratio_median and ratio_min = ours /
// reference, per iteration): a rebuild, as the viewer makes on every change
// of the whole project, or with `first` the first build of a new scene
// maker, as the viewer opens.
void SceneBuild(benchmark::State& state, Project* project, int photos, bool first = false) {
    auto prepare = [](XSceneMaker& m) {
        m.export_ = 0;
        m.modelSize = 5.0;
        m.showStations = 1;
    };
    XSceneMaker maker(project);
    prepare(maker);
    Sizes sizes;
    {
        IDirect3DRMFrame* scene = nullptr;
        maker.lpD3DRM->CreateFrame(nullptr, &scene);
        maker.BuildScene(scene);
        if (maker.cameras.count() != photos) {
            state.SkipWithError("no station symbols: VANTREL_DATA_PATH names no camera.x");
            scene->Release();
            return;
        }
        sizes = SizesOf(maker, *project);
        scene->Release();
    }
    std::vector<double> ours, reference;
    for (auto _ : state) {
        std::unique_ptr<XSceneMaker> fresh;
        if (first) {
            state.PauseTiming();
            fresh = std::make_unique<XSceneMaker>(project);
            prepare(*fresh);
            state.ResumeTiming();
        }
        XSceneMaker& building = first ? *fresh : maker;
        IDirect3DRMFrame* scene = nullptr;
        building.lpD3DRM->CreateFrame(nullptr, &scene);
        const auto start = std::chrono::steady_clock::now();
        building.BuildScene(scene);
        ours.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        reference.push_back(DirectArrays(*project, sizes));
        state.PauseTiming();
        scene->Release();
        fresh.reset();
        state.ResumeTiming();
    }
    std::sort(ours.begin(), ours.end());
    std::sort(reference.begin(), reference.end());
    state.counters["ref_ms"] = reference[reference.size() / 2];
    state.counters["ratio_median"] = ours[ours.size() / 2] / reference[reference.size() / 2];
    state.counters["ratio_min"] = ours.front() / reference.front();
}

void BM_SceneBuild(benchmark::State& state) {
    std::unique_ptr<Project> project = MakeProject();
    SceneBuild(state, project.get(), kPhotos);
}
BENCHMARK(BM_SceneBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// The BAL Ladybug project: 7,776 points and 49 stations, no lines.
void BM_SceneBuildLadybug(benchmark::State& state) {
    std::unique_ptr<Project> project = bal_project::LoadLadybug();
    SceneBuild(state, project.get(), 49);
}
BENCHMARK(BM_SceneBuildLadybug)->Unit(benchmark::kMillisecond)->Iterations(9);

// The same project's first build, by a new scene maker each time.
void BM_SceneFirstBuildLadybug(benchmark::State& state) {
    std::unique_ptr<Project> project = bal_project::LoadLadybug();
    SceneBuild(state, project.get(), 49, true);
}
BENCHMARK(BM_SceneFirstBuildLadybug)->Unit(benchmark::kMillisecond)->Iterations(9);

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

// Deleting every point of a shown scene, one notice at a time in the order
// of the project, against building that scene (ref_ms, ratio = ours /
// reference): each removal costs about what its visual cost to build, so
// the ratio stays the same at every size (target under 2).
void BM_DeletePoints(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    double ours = 0, reference = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Project> project = MakeProject(rows);
        XSceneMaker maker(project.get());
        maker.export_ = 0;
        maker.modelSize = 5.0;
        IDirect3DRMFrame* scene = nullptr;
        maker.lpD3DRM->CreateFrame(nullptr, &scene);
        state.ResumeTiming();
        const auto built = std::chrono::steady_clock::now();
        maker.BuildScene(scene);
        const auto start = std::chrono::steady_clock::now();
        ChangableCollection* points = project->GetObjectPoints();
        for (int i = 0; i < points->count(); ++i)
            maker.RemovePoint(static_cast<ObjectPoint*>(points->idAt(i)), scene);
        const auto end = std::chrono::steady_clock::now();
        if (maker.points.count() != 0 || maker.features.count() != 0)
            state.SkipWithError("visuals left after deleting every point");
        reference += std::chrono::duration<double, std::milli>(start - built).count();
        ours += std::chrono::duration<double, std::milli>(end - start).count();
        state.PauseTiming();
        scene->Release();
        project.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["points"] = rows * kPerRow;
    state.counters["ref_ms"] = reference / n;
    state.counters["ratio"] = ours / reference;
}
BENCHMARK(BM_DeletePoints)->Arg(30)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    // The station symbol of the source tree unless one is named.
    ::setenv("VANTREL_DATA_PATH", VANTREL_VIEWER_DATA, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
