// Archive throughput against a raw write and read of the same bytes.
// Each benchmark times the archive (manual time) and reports as counters the
// raw time of the same bytes through the same file calls in one transfer
// (raw_ms, ratio = archive / raw) and in the 1024-byte blocks the archive's
// stream moves (raw1k_ms, ratio_1k = archive / raw1k): the second is the
// floor of any archive over that stream.
#include "platform/views/varchivr.h"
#include "platform/views/vcontain.h"
#include "platform/views/vlocatn.h"
#include "platform/views/vordcoll.h"
#include "platform/win32/lfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The raw transfers go through the same file calls as the archive's stream:
// the whole block at once, and in the 1024-byte blocks that the stream moves
// (the least that any archive over that stream can take).
double rawWrite(const std::string& path, const std::string& bytes, int block) {
    auto t0 = Clock::now();
    int fd = win32::_lcreat(path.c_str(), 0);
    std::size_t step = block > 0 ? static_cast<std::size_t>(block) : bytes.size();
    for (std::size_t done = 0; done < bytes.size();) {
        int n = static_cast<int>(std::min(step, bytes.size() - done));
        if (win32::_lwrite(fd, bytes.data() + done, n) != n) break;
        done += static_cast<std::size_t>(n);
    }
    win32::_lclose(fd);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double rawRead(const std::string& path, std::size_t size, int block) {
    auto t0 = Clock::now();
    std::string bytes(size, '\0');
    int fd = win32::_lopen(path.c_str(), win32::OF_READ);
    if (block > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(block));
        for (std::size_t done = 0; done < size;) {
            int n = win32::_lread(fd, buffer.data(), block);
            if (n <= 0) break;
            std::size_t take = std::min(static_cast<std::size_t>(n), size - done);
            std::memcpy(bytes.data() + done, buffer.data(), take);
            done += take;
        }
    } else {
        win32::_lread(fd, bytes.data(), static_cast<int>(size));
    }
    win32::_lclose(fd);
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

// ratio: archive / raw transfer of the same bytes in one call; ratio_1k:
// archive / raw transfer in the stream's 1024-byte blocks.
void report(benchmark::State& state, double archive, double raw, double raw1k, std::size_t bytes) {
    state.counters["raw_ms"] = benchmark::Counter(raw * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = archive / raw;
    state.counters["raw1k_ms"] =
        benchmark::Counter(raw1k * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio_1k"] = archive / raw1k;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

template <class Put>
void writeBench(benchmark::State& state, const char* name, Put put) {
    std::string path = benchPath(name);
    double archiveTotal = 0, rawTotal = 0, raw1kTotal = 0;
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
        rawTotal += rawWrite(path + ".raw", bytes, 0);
        raw1kTotal += rawWrite(path + ".raw", bytes, 1024);
        state.ResumeTiming();
    }
    report(state, archiveTotal, rawTotal, raw1kTotal, size);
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
    double archiveTotal = 0, rawTotal = 0, raw1kTotal = 0;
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
        rawTotal += rawRead(path, size, 0);
        raw1kTotal += rawRead(path, size, 1024);
        state.ResumeTiming();
    }
    report(state, archiveTotal, rawTotal, raw1kTotal, size);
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
