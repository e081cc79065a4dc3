// Archive throughput against a raw write and read of the same bytes.
// Each benchmark times the archive (manual time) and reports the raw time of
// the same bytes and the ratio archive / raw as counters.
#include "platform/views/varchivr.h"
#include "platform/views/vcontain.h"
#include "platform/views/vlocatn.h"
#include "platform/views/vordcoll.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string benchPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name + "_" + std::to_string(::getpid());
}

std::string slurp(const std::string& path) {
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

double rawWrite(const std::string& path, const std::string& bytes) {
    auto t0 = Clock::now();
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double rawRead(const std::string& path, std::size_t size) {
    auto t0 = Clock::now();
    std::string bytes(size, '\0');
    int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, bytes.data() + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(bytes.data());
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct SmallObjects {
    std::vector<std::unique_ptr<VLocation>> points;
    VOrdCollect list;
    explicit SmallObjects(int n) : list(n) {
        for (int i = 0; i < n; ++i) {
            points.push_back(std::make_unique<VLocation>(std::int16_t(i), std::int16_t(-i)));
            list.add(points.back().get());
        }
    }
};

SmallObjects& smallObjects() {
    static SmallObjects objects(1000000);
    return objects;
}

struct ByteBlock : VContainer {
    ByteBlock() : VContainer(1, 50 * 1024 * 1024) {
        for (int i = 0; i < elementCount(); ++i) block_[i] = static_cast<char>(i * 7);
    }
};

ByteBlock& byteBlock() {
    static ByteBlock block;
    return block;
}

void report(benchmark::State& state, double archive, double raw, std::size_t bytes) {
    state.counters["raw_ms"] = benchmark::Counter(raw * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = archive / raw;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

template <class Put>
void writeBench(benchmark::State& state, const char* name, Put put) {
    std::string path = benchPath(name);
    double archiveTotal = 0, rawTotal = 0;
    std::size_t size = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        VArchiver a(path.c_str(), 1);
        a.open(VArchiver::kCreate);
        put(a);
        a.close();
        double t = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(t);
        state.PauseTiming();
        std::string bytes = slurp(path);
        size = bytes.size();
        archiveTotal += t;
        rawTotal += rawWrite(path + ".raw", bytes);
        state.ResumeTiming();
    }
    report(state, archiveTotal, rawTotal, size);
    std::remove(path.c_str());
    std::remove((path + ".raw").c_str());
}

template <class Put, class Done>
void readBench(benchmark::State& state, const char* name, Put put, Done done) {
    std::string path = benchPath(name);
    {
        VArchiver a(path.c_str(), 1);
        a.open(VArchiver::kCreate);
        put(a);
        a.close();
    }
    std::size_t size = slurp(path).size();
    double archiveTotal = 0, rawTotal = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        VArchiver a(path.c_str(), 1);
        a.open(VArchiver::kRead);
        VObject* root = a.getObject();
        a.close();
        double t = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(t);
        state.PauseTiming();
        archiveTotal += t;
        done(root);
        rawTotal += rawRead(path, size);
        state.ResumeTiming();
    }
    report(state, archiveTotal, rawTotal, size);
    std::remove(path.c_str());
}

void BM_WriteMillionSmallObjects(benchmark::State& state) {
    writeBench(state, "small_w", [](VArchiver& a) { a.putObject(&smallObjects().list); });
}

void BM_ReadMillionSmallObjects(benchmark::State& state) {
    readBench(
        state, "small_r", [](VArchiver& a) { a.putObject(&smallObjects().list); },
        [](VObject* root) {
            auto* list = static_cast<VOrdCollect*>(root);
            if (list) list->freeAll();
            delete list;
        });
}

void BM_WriteByteBlock50MB(benchmark::State& state) {
    writeBench(state, "block_w", [](VArchiver& a) { a.putObject(&byteBlock()); });
}

// The same block through a 64 KB buffer instead of the file's 1024 bytes:
// what the block size costs.
void BM_WriteByteBlock50MBBuffer64K(benchmark::State& state) {
    writeBench(state, "block_w64", [](VArchiver& a) {
        a.stream().setBufferSize(65536);
        a.putObject(&byteBlock());
    });
}

void BM_ReadByteBlock50MB(benchmark::State& state) {
    readBench(
        state, "block_r", [](VArchiver& a) { a.putObject(&byteBlock()); },
        [](VObject* root) { delete root; });
}

}  // namespace

BENCHMARK(BM_WriteMillionSmallObjects)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ReadMillionSmallObjects)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_WriteByteBlock50MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriteByteBlock50MBBuffer64K)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ReadByteBlock50MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
