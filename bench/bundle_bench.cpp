// The bundle adjustment engine against Ceres on the same problems: synthetic
// ring scenes of 50, 100 and 300 photographs, each point on 5 of them, with
// and without self-calibration. Reports the time per iteration and per pass
// and, at the end, the ratios to Ceres's DENSE_SCHUR and SPARSE_SCHUR.

#include "processing/bundle_engine.h"
#include "processing/testdata/ceres_reference.h"
#include "processing/testdata/synthetic.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

namespace {

using Clock = std::chrono::steady_clock;

// The order of the fields matters, as kConfigs and BM_EnginePoints fill them by position. self is
// passed on as the scene's self-calibration option.
struct Config {
    int photos, points, self;
};
// A position in this table serves as the benchmark argument, as half of the key in perIteration
// and as the row printed by main, so all three must refer to the same array. Index 4, for example,
// is 100 photographs and 5000 points with self-calibration.
const Config kConfigs[] = {{50, 2000, 0}, {100, 5000, 0}, {300, 30000, 0},
                           {50, 2000, 1}, {100, 5000, 1}, {300, 30000, 1}};

// Noise and starting shifts are the same for each configuration, so runs differ in size and
// self-calibration alone. The engine and Ceres both get their problem from here, which is what
// makes their times comparable.
synthetic::Scene Scene(const Config& c) {
    synthetic::Options o;
    o.stations = c.photos;
    o.points = c.points;
    o.control = 6;
    o.photosPerPoint = 5;
    o.selfCalibration = c.self;
    o.pixelNoise = 0.5;
    o.stationShift = 0.005;
    o.angleShift = 0.3;
    o.pointShift = 0.01;
    return synthetic::Make(o);
}

// Seconds per iteration, by (solver, configuration index).
std::map<std::pair<std::string, int>, double> perIteration;

// The engine's iteration on its threads, or (`threads` 1) on one.
void EngineIteration(benchmark::State& state, int threads, const char* name) {
    const Config& c = kConfigs[state.range(0)];
    synthetic::Scene sc = Scene(c);
    BundleEngine engine(sc.data);
    engine.SetThreads(threads);
    // One whole iteration runs before the clock starts, so the setup stays out of the mean. The
    // timed iterations carry on from the updated state; nothing resets the engine between them.
    engine.BuildReducedSystem();  // the structure is set up once a pass
    engine.SolveAndUpdate();
    double total = 0;
    long n = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        engine.BuildReducedSystem();
        engine.SolveAndUpdate();
        // The error evaluation counts as part of the iteration's time, and handing its result to
        // DoNotOptimize keeps the compiler from dropping it.
        benchmark::DoNotOptimize(engine.TotalError());
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        ++n;
    }
    // The library may call this function several times while it looks for an iteration count.
    // Assigning rather than adding means the last call's mean is the one main prints.
    perIteration[{name, int(state.range(0))}] = total / double(n);
    state.counters["photos"] = c.photos;
    state.counters["points"] = c.points;
    state.counters["self"] = c.self;
}

// The label is the key that main looks up; if the two strings differ, the table shows 0.00 for
// this column.
void BM_Engine(benchmark::State& state) {
    EngineIteration(state, 0, "engine");
}
void BM_EngineOneThread(benchmark::State& state) {
    EngineIteration(state, 1, "one thread");
}

// Times a full adjustment from the starting values: constructing the engine, Iterate, and the
// destructors at the end of the loop body, which run while the clock is on.
void BM_EnginePass(benchmark::State& state) {
    const Config& c = kConfigs[state.range(0)];
    synthetic::Scene sc = Scene(c);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy gives each run the same starting data and leaves the scene's own tolerance
        // alone. Copying is kept out of the time by the pause.
        BundleData d = sc.data;
        d.tolerance = 1e-6;
        state.ResumeTiming();
        BundleEngine engine(d);
        benchmark::DoNotOptimize(engine.Iterate());
        state.counters["iterations"] = engine.IterationsDone();
    }
}

void BM_Ceres(benchmark::State& state, ceres_reference::Solver solver, const char* name) {
    const Config& c = kConfigs[state.range(0)];
    synthetic::Scene sc = Scene(c);
    double total = 0;
    long n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Ceres writes its solution into the parameter blocks, so a problem solved once would
        // start the next run already improved. It is therefore built anew, with the clock paused.
        ceres_reference::Problem p = ceres_reference::Build(sc.data);
        ceres::Solver::Options o = ceres_reference::Options(solver);
        o.max_num_iterations = 3;
        ceres::Solver::Summary summary;
        state.ResumeTiming();
        ceres::Solve(o, p.problem.get(), &summary);
        // Ceres lists the initial evaluation as iteration 0, so four entries mean three steps. The
        // lower bound of 1 keeps the division below valid when no step was recorded.
        const int iterations =
            int(summary.iterations.size()) > 1 ? int(summary.iterations.size()) - 1 : 1;
        // The minimizer's own time leaves out Ceres's preprocessing, as the engine's figure leaves
        // out its setup.
        total += (summary.minimizer_time_in_seconds) / iterations;
        ++n;
    }
    perIteration[{name, int(state.range(0))}] = total / double(n);
}

// At a fixed number of photographs the time per iteration grows with the
// points alone: the time per point stays flat.
void BM_EnginePoints(benchmark::State& state) {
    // Here the argument is the number of points itself, not an index into kConfigs.
    Config c{100, int(state.range(0)), 0};
    synthetic::Scene sc = Scene(c);
    BundleEngine engine(sc.data);
    engine.BuildReducedSystem();
    engine.SolveAndUpdate();
    for (auto _ : state) {
        engine.BuildReducedSystem();
        engine.SolveAndUpdate();
        benchmark::DoNotOptimize(engine.TotalError());
    }
    // The flags multiply the points by the iterations, divide by the time and invert the result,
    // giving seconds per point: 5000 points at 10 ms an iteration show as 2 microseconds.
    state.counters["per_point"] =
        benchmark::Counter(double(c.points), benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

void BM_CeresDense(benchmark::State& s) {
    BM_Ceres(s, ceres_reference::Solver::kDenseSchur, "dense");
}
void BM_CeresSparse(benchmark::State& s) {
    BM_Ceres(s, ceres_reference::Solver::kSparseSchur, "sparse");
}

void Configs(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < int(std::size(kConfigs)); ++i) b->Arg(i);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Engine)->Apply(Configs);
BENCHMARK(BM_EngineOneThread)->Apply(Configs);
BENCHMARK(BM_EnginePass)->Apply(Configs)->Iterations(1);
BENCHMARK(BM_EnginePoints)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
// A single solve is enough for a figure, since BM_Ceres already averages over up to three steps.
BENCHMARK(BM_CeresDense)->Apply(Configs)->Iterations(1);
BENCHMARK(BM_CeresSparse)->Apply(Configs)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "\nper iteration (ms): photos points self | engine  dense  sparse | "
        "engine/dense engine/sparse engine/faster | one thread engine/one\n");
    for (int i = 0; i < int(std::size(kConfigs)); ++i) {
        const Config& c = kConfigs[i];
        // Gives milliseconds, or 0 for a benchmark that did not run, for instance because a filter
        // on the command line left it out.
        auto get = [&](const char* s) {
            auto it = perIteration.find({s, i});
            return it == perIteration.end() ? 0.0 : it->second * 1000;
        };
        const double e = get("engine"), d = get("dense"), s = get("sparse");
        const double one = get("one thread");
        // With both Ceres times present this is the smaller one. A missing time is 0, so the
        // larger is then the one that was measured: 0 and 12 give 12.
        const double faster = d > 0 && s > 0 ? std::min(d, s) : std::max(d, s);
        // Ratios below 1 mean the engine is quicker: 5 ms against 20 ms prints 0.25. A missing
        // divisor prints 0.00 instead of dividing by zero.
        std::printf("%6d %6d %4d | %8.2f %8.2f %8.2f | %6.2f %6.2f %6.2f | %8.2f %6.2f\n", c.photos,
                    c.points, c.self, e, d, s, d > 0 ? e / d : 0.0, s > 0 ? e / s : 0.0,
                    faster > 0 ? e / faster : 0.0, one, one > 0 ? e / one : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
