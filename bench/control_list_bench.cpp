// The reference shape of a long control list: the text list read into named
// points, and a project holding that shape opened again. Each reports the
// time per point (us_per_point), which stays flat from 20,000 to 120,000
// points when both are linear, and its ratio to a reference in the same run:
// a bare scan of the same numbers for the list, a raw read of the file for
// the reopen.
#include "bench/own_settings.h"
#include "features/geom_point.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/project.h"
#include "numerics/point_3d_double.h"
#include "platform/views/v_ord_collect.h"
#include "projectui/project_view.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The run's own settings and folder: the project file and the check's log
// are written there.
bench::OwnSettings& settings = bench::UseOwnSettings("control-list-bench");

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Report(benchmark::State& state, double total, double reference, int points) {
    const auto n = static_cast<double>(state.iterations());
    state.counters["us_per_point"] = total / n * 1e6 / points;
    state.counters["ratio"] = reference > 0 ? total / reference : 0.0;
}

// Points on a grid a millimetre apart, a name and a precision each.
std::string ControlList(int points) {
    std::string text = "# survey\n";
    char line[96];
    for (int i = 0; i < points; ++i) {
        std::snprintf(line, sizeof line, "P%d %.3f %.3f %.3f 0.002\n", i, (i % 100) * 0.001,
                      ((i / 100) % 100) * 0.001, (i / 10000) * 0.001);
        text += line;
    }
    return text;
}

// The same lines split into a name and four numbers, stored nowhere.
double ScanOnly(const std::string& text) {
    double sum = 0;
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        const char* stop = static_cast<const char*>(std::memchr(at, '\n', end - at));
        if (!stop) stop = end;
        if (*at != '#') {
            const char* p = static_cast<const char*>(std::memchr(at, ' ', stop - at));
            for (int k = 0; p && k < 4; ++k) {
                double v = 0;
                auto [next, ec] = std::from_chars(p + 1, stop, v);
                sum += v;
                p = ec == std::errc() ? next : nullptr;
            }
        }
        at = stop + 1;
    }
    return sum;
}

void BM_ImportControlList(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const std::string text = ControlList(points);
    double total = 0, reference = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            WorldObject world;
            world.ParseControlList(text, "survey.ctl");
            if (!world.GetShape() || !world.GetShape()->GetPoints() ||
                world.GetShape()->GetPoints()->count() != points)
                state.SkipWithError("the list was not read whole");
        }
        double t = Seconds(t0);
        auto r0 = Clock::now();
        benchmark::DoNotOptimize(ScanOnly(text));
        reference += Seconds(r0);
        state.SetIterationTime(t);
        total += t;
    }
    Report(state, total, reference, points);
}

void BM_ReopenWithControlList(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const std::string path = settings.folder.file("control_list_bench.zvr");
    {
        auto* project = new Project();
        project->SetDefaultCamera(new Camera());
        auto* world = new WorldObject;
        world->ParseControlList(ControlList(points), "survey.ctl");
        project->GetCameraLayout()->SetWorldObject(world);
        ProjectView writer;
        writer.SetProject(project);
        if (!writer.SaveProject(path.c_str(), 0)) return state.SkipWithError("save failed");
    }
    double total = 0, reference = 0;
    for (auto _ : state) {
        double t = 0;
        {
            ProjectView view;
            auto t0 = Clock::now();
            if (!view.OpenProject(path.c_str(), 0)) state.SkipWithError("open failed");
            t = Seconds(t0);
        }
        auto r0 = Clock::now();
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            std::vector<char> buffer(1 << 16);
            while (std::fread(buffer.data(), 1, buffer.size(), f) > 0) {
            }
            std::fclose(f);
        }
        reference += Seconds(r0);
        state.SetIterationTime(t);
        total += t;
    }
    Report(state, total, reference, points);
    std::remove(path.c_str());
}

void ListSizes(benchmark::internal::Benchmark* b) {
    for (int points : {20000, 60000, 120000}) b->Arg(points);
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ImportControlList)->Apply(ListSizes);
BENCHMARK(BM_ReopenWithControlList)->Apply(ListSizes);

BENCHMARK_MAIN();
