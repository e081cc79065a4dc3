// A PLG shape file of separate quadrilaterals read into a reference shape,
// every corner shared with those of equal coordinates. It reports the time
// per face (us_per_face), which stays flat from 20,000 to 80,000 faces when
// the read is linear, and its ratio to a bare scan of the same numbers.
#include "bench/own_settings.h"
#include "features/three_d_shape.h"
#include "planning/plg_file_reader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

bench::OwnSettings& settings = bench::UseOwnSettings("shape-file-bench");

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Faces in a row one unit apart, each with its own four corners.
std::string ShapeFile(int faces) {
    std::ostringstream out;
    out << "row " << 4 * faces << " " << faces << "\n";
    for (int i = 0; i < faces; ++i)
        out << i << " 0 0\n" << i << " 10 0\n" << i << " 10 10\n" << i << " 0 10\n";
    for (int i = 0; i < faces; ++i)
        out << "0x1004 4 " << 4 * i << " " << 4 * i + 1 << " " << 4 * i + 2 << " " << 4 * i + 3
            << "\n";
    return out.str();
}

// The numbers of the file read and summed, stored nowhere.
double ScanOnly(const std::string& path) {
    std::ifstream in(path);
    std::string word;
    std::getline(in, word);
    double sum = 0;
    while (in >> word) sum += std::strtod(word.c_str(), nullptr);
    return sum;
}

void BM_ReadShapeFile(benchmark::State& state) {
    const int faces = static_cast<int>(state.range(0));
    const std::string path = settings.folder.file("row.plg");
    std::ofstream(path) << ShapeFile(faces);
    double total = 0, reference = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            PlgFileReader reader(path.c_str());
            ThreeDShape* shape = reader.GetShape();
            if (!shape || shape->GetNumFaces() != faces || shape->GetNumVertices() != 4 * faces)
                state.SkipWithError("the shape was not read whole");
            delete shape;
        }
        const double t = Seconds(t0);
        auto r0 = Clock::now();
        benchmark::DoNotOptimize(ScanOnly(path));
        reference += Seconds(r0);
        state.SetIterationTime(t);
        total += t;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["us_per_face"] = total / n * 1e6 / faces;
    state.counters["ratio"] = reference > 0 ? total / reference : 0.0;
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_ReadShapeFile)->Arg(20000)->Arg(80000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
