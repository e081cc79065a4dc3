// Opening (with the consistency check), saving (with its read-back and
// rename) and closing of synthetic projects; open and save against a raw
// read and write of the same file. Each benchmark times the project
// operation; open and save report as counters the file's size, the raw time
// (raw_ms) and the ratio to it, open the memory the open project holds
// (resident_bytes), and every one the time per mark
// (us_per_mark): the last should stay flat as the project grows.
#include "bench/own_settings.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/project_members.h"
#include "projectui/project_view.h"
#include "model/project.h"
#include "platform/views/v_ord_collect.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMarksPerPoint = 5;

// The run's own settings and folder: the project files and the check's
// log are written there.
bench::OwnSettings& settings = bench::UseOwnSettings("project-bench");

std::string BenchPath(const char* name) {
    return settings.folder.file(std::string(name) + ".zvr");
}

// Photographs on one camera, each with a station; every point marked on
// kMarksPerPoint photographs in turn.
Project* MakeProject(int photographs, int points) {
    auto* p = new Project();
    auto* camera = new Camera();
    p->SetDefaultCamera(camera);
    std::vector<Photograph*> photos;
    for (int i = 0; i < photographs; ++i) {
        auto* photo = new Photograph(("/photos/img" + std::to_string(i) + ".tif").c_str());
        photo->SetImageSize(4000, 3000);
        p->GetPhotoCollection()->AddPhotograph(photo);
        photo->SetCamera(camera, 0);
        CameraStation* station = p->GetCameraLayout()->NewStation(camera);
        station->SetPhotograph(photo);
        photo->SetCameraStation(station, 0);
        photos.push_back(photo);
    }
    for (int i = 0; i < points; ++i) {
        auto* point = new ObjectPoint(p->GetObjectPoints(), p->NextPointId(), nullptr);
        p->GetObjectPoints()->add(point);
        for (int m = 0; m < kMarksPerPoint; ++m) {
            Photograph* photo = photos[static_cast<std::size_t>((i + m) % photographs)];
            auto* mark = new MarkedPoint(
                Point2DRandom(RandomVariable(i % 4000), RandomVariable((i * 7) % 3000)), nullptr,
                MarkedPoint::NormalMark);
            photo->AddMarkedPoint(mark);
            mark->SetObjectPoint(point);
        }
    }
    return p;
}

void GiveMemoryBack() {
    ::malloc_trim(0);
    MarkedPoint::Pool().Trim();
    ObjectPoint::Pool().Trim();
}

// The memory the process holds in RAM.
double ResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string ReadRaw(const std::string& path, double& seconds) {
    auto t0 = Clock::now();
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    seconds = Seconds(t0);
    return bytes;
}

double WriteRaw(const std::string& path, const std::string& bytes) {
    auto t0 = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fflush(f);
    ::fsync(fileno(f));
    std::fclose(f);
    return Seconds(t0);
}

void Report(benchmark::State& state, double operation, double raw, std::size_t bytes, int marks) {
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["raw_ms"] = raw * 1000.0;
    state.counters["ratio"] = raw > 0 ? operation / raw : 0.0;
    state.counters["us_per_mark"] = operation * 1e6 / marks;
}

// A project as a program meets it: written and read back, so that its
// objects lie in memory in the order of the file.
std::unique_ptr<ProjectView> OpenedProject(int photographs, int points) {
    const std::string path = BenchPath("opened_bench");
    auto view = std::make_unique<ProjectView>();
    {
        ProjectView writer;
        writer.SetProject(MakeProject(photographs, points));
        if (!writer.SaveProject(path.c_str(), 0)) return nullptr;
    }
    const bool opened = view->OpenProject(path.c_str(), 0);
    std::remove(path.c_str());
    return opened ? std::move(view) : nullptr;
}

void BM_Open(benchmark::State& state) {
    const int photographs = static_cast<int>(state.range(0));
    const int points = static_cast<int>(state.range(1));
    const std::string path = BenchPath("open_bench");
    {
        ProjectView writer;
        writer.SetProject(MakeProject(photographs, points));
        if (!writer.SaveProject(path.c_str(), 0)) state.SkipWithError("save failed");
    }
    double raw = 0;
    std::size_t bytes = ReadRaw(path, raw).size();
    double rawTotal = 0;
    double total = 0;
    double resident = 0;
    for (auto _ : state) {
        double t = 0;
        {
            ProjectView view;
            const double before = ResidentBytes();
            auto t0 = Clock::now();
            int opened = view.OpenProject(path.c_str(), 0);
            t = Seconds(t0);
            if (!opened) state.SkipWithError("open failed");
            resident = ResidentBytes() - before;
        }
        // Every open starts as the first one in a program does: the memory
        // of the project closed goes back to the system, as the allocator
        // does on its own only beyond a threshold it moves, and as the pools
        // do with all but one block. The raw read below starts the same way.
        GiveMemoryBack();
        ReadRaw(path, raw);
        rawTotal += raw;
        GiveMemoryBack();
        state.SetIterationTime(t);
        total += t;
    }
    const auto n = static_cast<double>(state.iterations());
    Report(state, total / n, rawTotal / n, bytes, points * kMarksPerPoint);
    state.counters["resident_bytes"] = resident;
    std::remove(path.c_str());
}

void BM_Save(benchmark::State& state) {
    const int photographs = static_cast<int>(state.range(0));
    const int points = static_cast<int>(state.range(1));
    const std::string path = BenchPath("save_bench");
    // Saved as a program saves what it opened.
    auto view = OpenedProject(photographs, points);
    if (!view) return state.SkipWithError("open failed");
    double rawTotal = 0;
    double total = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int saved = view->SaveProject(path.c_str(), 0);
        double t = Seconds(t0);
        if (!saved) state.SkipWithError("save failed");
        double readTime = 0;
        std::string contents = ReadRaw(path, readTime);
        bytes = contents.size();
        rawTotal += WriteRaw(path + ".raw", contents) + readTime;
        state.SetIterationTime(t);
        total += t;
    }
    const auto n = static_cast<double>(state.iterations());
    Report(state, total / n, rawTotal / n, bytes, points * kMarksPerPoint);
    std::remove(path.c_str());
    std::remove((path + ".raw").c_str());
}

// The consistency check alone, which open and save both run.
void BM_Check(benchmark::State& state) {
    auto view = OpenedProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!view) return state.SkipWithError("open failed");
    for (auto _ : state) {
        VOrdCollect report;
        auto t0 = Clock::now();
        view->GetProject()->CheckIntegrity(&report, 0);
        state.SetIterationTime(Seconds(t0));
        report.freeAll();
    }
}

// One walk of the project's graph (the check makes one per step).
void BM_Members(benchmark::State& state) {
    auto view = OpenedProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!view) return state.SkipWithError("open failed");
    for (auto _ : state) {
        auto t0 = Clock::now();
        ProjectMembers members(view->GetProject());
        benchmark::DoNotOptimize(&members);
        state.SetIterationTime(Seconds(t0));
    }
}

// Closing a project: deleting it and everything it owns.
void BM_Close(benchmark::State& state) {
    const int points = static_cast<int>(state.range(1));
    double total = 0;
    for (auto _ : state) {
        Project* p = MakeProject(static_cast<int>(state.range(0)), points);
        auto t0 = Clock::now();
        delete p;
        double t = Seconds(t0);
        state.SetIterationTime(t);
        total += t;
    }
    state.counters["us_per_mark"] =
        total * 1e6 / static_cast<double>(state.iterations()) / (points * kMarksPerPoint);
}

}  // namespace

BENCHMARK(BM_Close)
    ->Args({50, 2000})
    ->Args({300, 30000})
    ->Args({600, 60000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Members)
    ->Args({50, 2000})
    ->Args({300, 30000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check)
    ->Args({50, 2000})
    ->Args({300, 30000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Open and save: each size and its double, for the growth with the project.
void FileSizes(benchmark::internal::Benchmark* b) {
    for (auto [photographs, points] :
         {std::pair{50, 2000}, {100, 4000}, {300, 30000}, {600, 60000}})
        b->Args({photographs, points});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Open)->Apply(FileSizes);
BENCHMARK(BM_Save)->Apply(FileSizes);

BENCHMARK_MAIN();
