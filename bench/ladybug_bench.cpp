// The whole chain of processing on the BAL Ladybug problem (49 photographs,
// 7776 points, 31843 marks) against Ceres in the same run: the orientation
// of every photograph from the marks alone and both passes, against Ceres
// solving the second pass's cost with SPARSE_SCHUR on one thread from the
// given stations (and, for the optimum of the chain's own cost, from the
// chain's result); and the plain pass from the given stations against Ceres
// on its cost from them. Prints the times, their ratios and the pixel RMS each
// reaches.

#include "processing/testdata/ceres_reference.h"
#include "processing/testdata/ladybug.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Figures {
    double seconds = 0, rms = 0;
    double orientSeconds = 0;  // of the chain's seconds, the orientation's
    double cpuSeconds = 0;     // processor time of every thread
    int ok = 0;
    double apart = -1;  // of the stations from the chain's, after a similarity
};
Figures chain, ceresChain, ceresOwn, plain, ceresPlain;
std::vector<Eigen::Vector3d> chainStations;
// The bits of every value and variance of the chain's result, so that a
// change meant to leave the arithmetic alone shows it did.
std::uint64_t chainDigest = 0;

std::uint64_t Digest(const BundleData& d) {
    std::uint64_t h = 14695981039346656037ull;
    auto add = [&h](const BundleQuantity& q) {
        for (double x : {q.value, q.variance}) {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &x, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        }
    };
    for (const BundleStation& s : d.stations)
        for (const BundleQuantity& q : s.value) add(q);
    for (const BundleCamera& c : d.cameras)
        for (const BundleQuantity& q : c.value) add(q);
    for (const BundlePoint& p : d.points)
        for (const BundleQuantity& q : p.value) add(q);
    return h;
}
// The chain from marks whose stored variances were set to these (pixels
// squared) before the orientation.
constexpr double kStoredVariances[] = {0.0, 0.01, 100.0};
Figures stored[3];

// Ceres on a pass's problem over the project as it stands.
Figures Ceres(Project* p, int self, int free) {
    ProjectVariances(self ? 2 : 4, 0, 0).Load(p);
    BundleData d = ladybug::Data(p, self, free);
    ceres_reference::Problem pr = ceres_reference::Build(d);
    ceres::Solver::Options o = ceres_reference::Options(ceres_reference::Solver::kSparseSchur);
    ceres::Solver::Summary summary;
    const auto t0 = Clock::now();
    const std::clock_t c0 = std::clock();
    ceres::Solve(o, pr.problem.get(), &summary);
    Figures f;
    f.seconds = Seconds(t0);
    f.cpuSeconds = double(std::clock() - c0) / CLOCKS_PER_SEC;
    f.ok = summary.IsSolutionUsable();
    ceres_reference::CopySolution(pr, d);
    f.rms = ladybug::PixelRms(d);
    return f;
}

// The orientation from the marks alone and both passes; the marks' stored
// variances set first when `variance` is not negative.
ladybug::Passes ChainOf(benchmark::State& state, double variance, Figures& f) {
    std::unique_ptr<Project> p = ladybug::Load(true);
    if (variance >= 0) ladybug::SetMarkVariances(p.get(), variance);
    ladybug::ClearStations(p.get());
    const auto t0 = Clock::now();
    const std::clock_t c0 = std::clock();
    int oriented = 0;
    std::unique_ptr<Project> o = ladybug::Orient(p.get(), &oriented);
    f.orientSeconds = Seconds(t0);
    state.counters["orient_s"] = f.orientSeconds;
    ladybug::Passes r;
    if (o) r = ladybug::Process(o.get());
    f.seconds = Seconds(t0);
    f.cpuSeconds = double(std::clock() - c0) / CLOCKS_PER_SEC;
    state.counters["cpu_s"] = f.cpuSeconds;
    f.ok = r.ok;
    f.rms = r.result ? ladybug::PixelRms(r.result.get()) : 0.0;
    state.counters["oriented"] = oriented;
    state.counters["E1"] = r.end[0];
    state.counters["E2"] = r.end[1];
    state.counters["pass1_s"] = r.seconds[0];
    state.counters["pass2_s"] = r.seconds[1];
    state.counters["it1"] = r.iterations[0];
    state.counters["it2"] = r.iterations[1];
    return r;
}

// Each run of the chain against Ceres beside it, with the load the machine
// had as it began: one run under load says little.
struct ChainRun {
    double load = 0, chain = 0, orient = 0, passes[2] = {0, 0}, ceres = 0;
    std::uint64_t digest = 0;  // of the chain's result
};
std::vector<ChainRun> chainRuns;

double LoadAverage() {
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1.0;
}

void BM_Chain(benchmark::State& state) {
    for (auto _ : state) {
        ChainRun run;
        run.load = LoadAverage();
        ladybug::Passes r = ChainOf(state, -1, chain);
        if (r.result) {
            const BundleData d = ladybug::Data(r.result.get(), r.selfCalibration, 1);
            chainStations = ladybug::Stations(d);
            chainDigest = Digest(d);
        }
        // Ceres on the second pass's cost from the given stations: the
        // oriented start has no point coordinates of its own to give it.
        std::unique_ptr<Project> given = ladybug::Load(true);
        ceresChain = Ceres(given.get(), r.selfCalibration, 1);
        // Ceres from the chain's result: the optimum of the chain's own cost
        // (the given stations lead Ceres to a higher minimum).
        if (r.result) ceresOwn = Ceres(r.result.get(), r.selfCalibration, 1);
        run.chain = chain.seconds;
        run.orient = chain.orientSeconds;
        run.passes[0] = r.seconds[0];
        run.passes[1] = r.seconds[1];
        run.ceres = ceresChain.seconds;
        run.digest = r.result ? chainDigest : 0;
        chainRuns.push_back(run);
    }
}

// The least and the median of the runs' values of `of`.
template <class F>
void MinAndMedian(F of, double* least, double* median) {
    std::vector<double> v;
    for (const ChainRun& run : chainRuns) v.push_back(of(run));
    std::sort(v.begin(), v.end());
    *least = v.front();
    *median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The chain from marks that store other variances: the orientation weighs
// them as the passes will, so it ends where the chain does (run after it).
void BM_ChainFromStoredVariances(benchmark::State& state) {
    const std::size_t k = std::size_t(state.range(0));
    for (auto _ : state) {
        ladybug::Passes r = ChainOf(state, kStoredVariances[k], stored[k]);
        if (r.result && !chainStations.empty())
            stored[k].apart =
                ladybug::AfterSimilarity(ladybug::Stations(ladybug::Data(r.result.get(), 0, 0)),
                                         chainStations) /
                r.result->GetApproximateSize();
    }
}

// The same from marks of which 5 % are moved by 20 pixels (every
// photograph is still to be oriented), and from exact marks (the given
// values are the solution: "apart" is the stations' largest distance from
// them after a similarity, as a share of the size).
void ChainFrom(benchmark::State& state, bool exact) {
    for (auto _ : state) {
        std::unique_ptr<Project> p = ladybug::Load(true);
        std::vector<Eigen::Vector3d> given;
        if (exact) {
            ladybug::ExactMarks(p.get());
            given = ladybug::Stations(ladybug::Data(p.get(), 0, 0));
        } else {
            ladybug::MoveMarks(p.get(), 0.05, 20.0, 5);
        }
        ladybug::ClearStations(p.get());
        int oriented = 0;
        std::unique_ptr<Project> o = ladybug::Orient(p.get(), &oriented);
        ladybug::Passes r;
        if (o) r = ladybug::Process(o.get());
        state.counters["oriented"] = oriented;
        state.counters["ok"] = r.ok;
        state.counters["rms"] = r.result ? ladybug::PixelRms(r.result.get()) : 0.0;
        if (exact && r.result)
            state.counters["apart"] =
                ladybug::AfterSimilarity(ladybug::Stations(ladybug::Data(r.result.get(), 0, 0)),
                                         given) /
                p->GetApproximateSize();
    }
}

void BM_ChainWithOutliers(benchmark::State& state) {
    ChainFrom(state, false);
}

void BM_ChainFromExactMarks(benchmark::State& state) {
    ChainFrom(state, true);
}

void BM_PlainPass(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<Project> p = ladybug::Load(true);
        ProjectVariances(4, 0, 0).Load(p.get());
        const auto t0 = Clock::now();
        ladybug::Pass pass = ladybug::RunPass(p.get(), 0, 1, 1, 15, 0.1, 1, 1);
        plain.ok = pass.ok;
        plain.seconds = Seconds(t0);
        plain.rms = pass.result ? ladybug::PixelRms(pass.result.get()) : 0.0;
        ceresPlain = Ceres(p.get(), 0, 1);
    }
}

// Three runs: the ratio's least and median are printed at the end.
BENCHMARK(BM_Chain)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_ChainFromStoredVariances)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ChainWithOutliers)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ChainFromExactMarks)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PlainPass)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%-34s %8s %8s %8s %4s\n", "", "seconds", "cpu s", "rms px", "ok");
    auto row = [](const char* name, const Figures& f) {
        std::printf("%-34s %8.3f %8.3f %8.4f %4d\n", name, f.seconds, f.cpuSeconds, f.rms, f.ok);
    };
    row("chain (orientation, two passes)", chain);
    if (chainDigest)
        std::printf("%34s digest of its values %016llx\n", "", (unsigned long long)chainDigest);
    for (std::size_t k = 0; k < 3; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "chain, marks storing %g px2", kStoredVariances[k]);
        row(name, stored[k]);
        if (stored[k].apart >= 0)
            std::printf("%34s stations %.2e of the size from the chain's\n", "", stored[k].apart);
    }
    row("Ceres, second pass, given start", ceresChain);
    row("Ceres, second pass, from the chain", ceresOwn);
    row("plain pass from given stations", plain);
    row("Ceres from given stations", ceresPlain);
    bool measured = !chainRuns.empty();
    for (const ChainRun& run : chainRuns) measured = measured && run.ceres > 0;
    if (measured) {
        std::printf("\n%4s %6s %8s %8s %8s %8s %8s %8s %8s  %s\n", "run", "load", "chain s",
                    "orient", "pass 1", "pass 2", "Ceres s", "chain/C", "orient/C", "digest");
        for (std::size_t k = 0; k < chainRuns.size(); ++k) {
            const ChainRun& run = chainRuns[k];
            std::printf("%4zu %6.2f %8.3f %8.3f %8.3f %8.3f %8.3f %8.2f %8.2f  %016llx\n", k + 1,
                        run.load, run.chain, run.orient, run.passes[0], run.passes[1], run.ceres,
                        run.chain / run.ceres, run.orient / run.ceres,
                        (unsigned long long)run.digest);
        }
        double least = 0, median = 0;
        MinAndMedian([](const ChainRun& run) { return run.chain / run.ceres; }, &least, &median);
        std::printf("chain / Ceres min %.2f median %.2f (target 0.8)\n", least, median);
        MinAndMedian([](const ChainRun& run) { return run.orient / run.ceres; }, &least, &median);
        std::printf("orientation / Ceres min %.2f median %.2f\n", least, median);
    }
    if (ceresPlain.seconds > 0)
        std::printf("plain pass / Ceres %.2f (target 0.5)\n", plain.seconds / ceresPlain.seconds);
    benchmark::Shutdown();
    return 0;
}
