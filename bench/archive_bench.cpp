// Archive throughput against what its own format costs.
//
// The reference of each small-object benchmark is a hand-coded loop that
// writes and reads the same bytes as the archive, through the same 1024-byte
// blocks of the same file calls, and on reading recreates the objects into
// the same collection: the floor of any archive of this format over this
// stream. Counters: hand_ms and ratio_hand (archive / hand-coded loop, the
// targets: write 2, read 1.5); raw1k_ms and ratio_1k (archive / the bare
// bytes in 1024-byte blocks, no encoding at all). Every reference is
// measured in the same run, after the data sets are built; the ratios are
// printed again at the end.
#include "platform/views/v_archiver.h"
#include "platform/views/v_container.h"
#include "platform/views/v_location.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/lfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBlock = 1024;  // what the archive's file stream hands the system
constexpr int kSmallCount = 1000000;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The process id keeps runs at the same time from sharing a file: process 4242 gets
// /tmp/small_w_4242 for small_w. An unset or empty TMPDIR falls back to /tmp.
std::string benchPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name + "_" + std::to_string(::getpid());
}

// A file that can't be opened gives an empty string, the same as an empty file. The callers use it
// outside the measured intervals.
std::string slurp(const std::string& path) {
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

// The bare bytes through the same file calls, in 1024-byte blocks.
double rawWrite(const std::string& path, const std::string& bytes) {
    // The time covers creating and closing the file as well as the writes, as it does for the
    // archive.
    auto t0 = Clock::now();
    int fd = win32::_lcreat(path.c_str(), 0);
    for (std::size_t done = 0; done < bytes.size();) {
        // The last block is as short as the rest requires: 2500 bytes go out as 1024, 1024 and
        // 452.
        int n = static_cast<int>(std::min<std::size_t>(kBlock, bytes.size() - done));
        if (win32::_lwrite(fd, bytes.data() + done, n) != n) break;
        done += static_cast<std::size_t>(n);
    }
    win32::_lclose(fd);
    return seconds(t0);
}

// Into a buffer allocated once, block by block, without a second copy.
double rawRead(const std::string& path, std::vector<char>& into) {
    auto t0 = Clock::now();
    int fd = win32::_lopen(path.c_str(), win32::OF_READ);
    // The size of the buffer sets how much is read, so the caller must size it to the file
    // beforehand.
    for (std::size_t done = 0; done < into.size();) {
        int want = static_cast<int>(std::min<std::size_t>(kBlock, into.size() - done));
        int n = win32::_lread(fd, into.data() + done, want);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    win32::_lclose(fd);
    // Marks the buffer as used, so that the compiler can't drop the work that filled it.
    benchmark::DoNotOptimize(into.data());
    return seconds(t0);
}

// The same locations are held twice in the same order: points owns them, and list refers to them
// by plain pointer for the archive. As points is declared first, it is destroyed last, so the
// pointers in list stay valid for as long as list exists.
struct SmallObjects {
    std::vector<std::unique_ptr<VLocation>> points;
    VOrdCollect list;
    explicit SmallObjects(int n) : list(n) {
        for (int i = 0; i < n; ++i) {
            // Both coordinates wrap to 16 bits: i = 40000 gives x = -25536 and y = 25536.
            points.push_back(std::make_unique<VLocation>(std::int16_t(i), std::int16_t(-i)));
            list.add(points.back().get());
        }
    }
};

// Built once, at the first call, and shared by the write and read benchmarks, which must not
// change it.
SmallObjects& smallObjects() {
    static SmallObjects objects(kSmallCount);
    return objects;
}

// The hand-coded reference: the archive's encoding of a collection of
// locations written out by hand. Class numbers: the collection 0, its slot
// array 1, the location 2.
const char kCollectionHead[] = "BcVOrdCollect\r\no";
const char kArrayHead[] = "BcVObjArray\r\no";
// Each head is the text 'B', 'c', the class name, a line end and 'o'. The arrays also hold a
// terminating zero, which is not part of the format; hence the sizeof minus 1 at each use, 14
// bytes for this one.
const char kLocationHead[] = "BcVLocation\r\no";

// Writes the low byte first whatever the byte order of the machine. Going through unsigned keeps
// the shifts well defined for negative values: 258 becomes 02 01 00 00 and -2 becomes FE FF FF FF.
void storeLe(char* p, int v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(u >> (8 * i));
}
int loadLe(const char* p) {
    std::uint32_t u = 0;
    // Without the unsigned char cast a byte from 0x80 up could be sign-extended and overwrite the
    // higher bytes of the result.
    for (int i = 0; i < 4; ++i) u |= std::uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return static_cast<int>(u);
}

// Gathers small puts into blocks of kBlock bytes and writes each block when it fills up. The
// remainder goes out in the destructor, so the file is complete only once the writer has been
// destroyed.
class BlockWriter {
  public:
    explicit BlockWriter(const std::string& path) : fd_(win32::_lcreat(path.c_str(), 0)) {}
    ~BlockWriter() {
        // Nothing is left over when the data ended exactly on a block boundary, because put has
        // already written that block.
        if (used_) win32::_lwrite(fd_, block_, used_);
        win32::_lclose(fd_);
    }
    void put(const char* p, int n) {
        while (n > 0) {
            // A record may straddle two blocks: with 1010 bytes used, a 15-byte record puts 14
            // bytes in this block, which is written, and 1 byte in the next.
            int take = std::min(n, kBlock - used_);
            std::memcpy(block_ + used_, p, static_cast<std::size_t>(take));
            used_ += take;
            p += take;
            n -= take;
            if (used_ == kBlock) {
                win32::_lwrite(fd_, block_, kBlock);
                used_ = 0;
            }
        }
    }

  private:
    int fd_;
    int used_ = 0;
    char block_[kBlock];
};

// Hands out byte runs of any length from blocks of up to kBlock bytes. at_ equal to length_ means
// the block is used up, which also holds at the start, so the first get loads the first block.
class BlockReader {
  public:
    explicit BlockReader(const std::string& path)
        : fd_(win32::_lopen(path.c_str(), win32::OF_READ)) {}
    ~BlockReader() { win32::_lclose(fd_); }
    bool get(char* p, int n) {
        while (n > 0) {
            if (at_ == length_) {
                length_ = win32::_lread(fd_, block_, kBlock);
                at_ = 0;
                // At the end of the file or on a failed read p may already hold some of the n
                // bytes, so the caller must not use them.
                if (length_ <= 0) return false;
            }
            int take = std::min(n, length_ - at_);
            std::memcpy(p, block_ + at_, static_cast<std::size_t>(take));
            at_ += take;
            p += take;
            n -= take;
        }
        return true;
    }

  private:
    int fd_;
    int at_ = 0, length_ = 0;
    char block_[kBlock];
};

// Writes the collection head and count, the array head and the same count, and then one record for
// each location. The last partial block reaches the file when out goes out of scope, so a caller's
// timing includes it.
void handWrite(const std::string& path, const SmallObjects& objects) {
    BlockWriter out(path);
    char record[32];
    const int n = static_cast<int>(objects.points.size());
    out.put(kCollectionHead, sizeof kCollectionHead - 1);
    storeLe(record, n);
    out.put(record, 4);
    out.put(kArrayHead, sizeof kArrayHead - 1);
    // The record still holds the count stored for the collection.
    out.put(record, 4);
    for (int i = 0; i < n; ++i) {
        const VLocation& p = *objects.points[static_cast<std::size_t>(i)];
        // Only the first location spells out its class name; later ones refer to class number 2 in
        // a 7-byte head. With the two coordinates that makes 22 bytes for the first and 15 for
        // each other, within the 32 of record. A million locations come to 38 + 22 + 999999 * 15 =
        // 15000045 bytes.
        int head = 7;
        if (i == 0) {
            head = sizeof kLocationHead - 1;
            std::memcpy(record, kLocationHead, static_cast<std::size_t>(head));
        } else {
            record[0] = 'B';
            record[1] = 'C';
            storeLe(record + 2, 2);
            record[6] = 'o';
        }
        storeLe(record + head, p.x);
        storeLe(record + head + 4, p.y);
        out.put(record, head + 8);
    }
}

// Reads what handWrite wrote, recreating the locations into a collection;
// null when the bytes are not that.
VOrdCollect* handRead(const std::string& path) {
    BlockReader in(path);
    char record[32];
    const int collection = sizeof kCollectionHead - 1, array = sizeof kArrayHead - 1;
    // The comparison runs only after the whole head and count have been read.
    if (!in.get(record, collection + 4) || std::memcmp(record, kCollectionHead, collection) != 0)
        return nullptr;
    const int n = loadLe(record + collection);
    // A negative count is refused before it can size the collection, and the array's count must
    // repeat the collection's.
    if (n < 0 || !in.get(record, array + 4) || std::memcmp(record, kArrayHead, array) != 0 ||
        loadLe(record + array) != n)
        return nullptr;
    auto list = std::make_unique<VOrdCollect>(n);
    for (int i = 0; i < n; ++i) {
        const int head = i == 0 ? sizeof kLocationHead - 1 : 7;
        if (!in.get(record, head + 8)) break;
        const bool ok =
            i == 0 ? std::memcmp(record, kLocationHead, static_cast<std::size_t>(head)) == 0
                   : record[0] == 'B' && record[1] == 'C' && loadLe(record + 2) == 2 &&
                         record[6] == 'o';
        if (!ok) break;
        // The new locations belong to the list only by convention: whoever receives it must call
        // freeAll before deleting it, as discard does in the read benchmark.
        list->add(new VLocation(static_cast<std::int16_t>(loadLe(record + head)),
                                static_cast<std::int16_t>(loadLe(record + head + 4))));
    }
    // Any break above leaves fewer than n entries. The locations read so far are freed here, and
    // the unique_ptr deletes the list itself.
    if (list->count() != n) {
        list->freeAll();
        return nullptr;
    }
    return list.release();
}

// The ratios of the run, printed again after the table.
std::map<std::string, std::string>& summary() {
    // Keyed by the name given to report, so a later report under that name replaces the line, and
    // the map's order prints "read" before "write".
    static std::map<std::string, std::string> lines;
    return lines;
}

// The three times are sums in seconds over all iterations. The counters are divided by the
// iteration count through kAvgIterations, so 2.5 s over 5 iterations shows as 500 ms; the ratios
// divide sum by sum and need no such step.
void report(benchmark::State& state, const char* what, double archive, double hand, double raw1k,
            std::size_t bytes, double target) {
    state.counters["hand_ms"] =
        benchmark::Counter(hand * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio_hand"] = archive / hand;
    state.counters["raw1k_ms"] =
        benchmark::Counter(raw1k * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio_1k"] = archive / raw1k;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    char line[200];
    const double n = static_cast<double>(state.iterations());
    std::snprintf(line, sizeof line,
                  "%-6s archive %7.1f ms  hand-coded %7.1f ms  ratio %.2f (target %.1f)  "
                  "bare 1k blocks %6.1f ms  ratio %.2f",
                  what, archive * 1000 / n, hand * 1000 / n, archive / hand, target,
                  raw1k * 1000 / n, archive / raw1k);
    summary()[what] = line;
}

void BM_WriteMillionSmallObjects(benchmark::State& state) {
    SmallObjects& objects = smallObjects();
    const std::string path = benchPath("small_w"), handPath = path + ".hand";
    // The reference must write exactly the archive's bytes.
    {
        VArchiver a(path.c_str(), 1);
        a.open(VArchiver::kCreate);
        a.putObject(&objects.list);
        a.close();
    }
    // Both files are compared byte for byte before any timing, because the ratio means something
    // only if the two loops produce the same output.
    handWrite(handPath, objects);
    const std::string bytes = slurp(path);
    if (bytes != slurp(handPath)) {
        state.SkipWithError("the hand-coded loop does not write the archive's bytes");
        return;
    }
    double archive = 0, hand = 0, raw1k = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        VArchiver a(path.c_str(), 1);
        a.open(VArchiver::kCreate);
        a.putObject(&objects.list);
        a.close();
        const double t = seconds(t0);
        // The benchmark is registered with manual time, so this value is what the library reports
        // as the iteration's time. The pause below keeps the reference loops out of its CPU time
        // too.
        state.SetIterationTime(t);
        archive += t;
        state.PauseTiming();
        auto t1 = Clock::now();
        handWrite(handPath, objects);
        hand += seconds(t1);
        // Overwrites the hand-coded file with the same bytes, so both references create a file of
        // equal size.
        raw1k += rawWrite(handPath, bytes);
        state.ResumeTiming();
    }
    report(state, "write", archive, hand, raw1k, bytes.size(), 2.0);
    std::remove(path.c_str());
    std::remove(handPath.c_str());
}

void BM_ReadMillionSmallObjects(benchmark::State& state) {
    SmallObjects& objects = smallObjects();
    const std::string path = benchPath("small_r");
    {
        VArchiver a(path.c_str(), 1);
        a.open(VArchiver::kCreate);
        a.putObject(&objects.list);
        a.close();
    }
    // Sized to the whole file, which makes rawRead read all of it, and allocated here so that the
    // allocation is not timed.
    std::vector<char> buffer(slurp(path).size());
    // Frees the locations first and then the list that refers to them. Null passes through both
    // steps, but any other root must really be a VOrdCollect, since the cast does not check.
    auto discard = [](VObject* root) {
        if (auto* list = static_cast<VOrdCollect*>(root)) list->freeAll();
        delete root;
    };
    {
        // The last element is compared as well as the count, which shows that the reader stayed
        // aligned through all the records. Its y is -999999 wrapped to 16 bits, -16959.
        VOrdCollect* check = handRead(path);
        const bool same =
            check && check->count() == kSmallCount &&
            static_cast<VLocation*>(check->idAt(kSmallCount - 1))->y == objects.points.back()->y;
        // The comparison above has to be finished first, as this destroys the list it looks at.
        discard(check);
        if (!same) {
            state.SkipWithError("the hand-coded loop does not read the archive's bytes");
            return;
        }
    }
    double archive = 0, hand = 0, raw1k = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        VArchiver a(path.c_str(), 1);
        a.open(VArchiver::kRead);
        VObject* root = a.getObject();
        a.close();
        const double t = seconds(t0);
        state.SetIterationTime(t);
        archive += t;
        state.PauseTiming();
        // Destroying the objects falls outside both the archive's and the hand-coded loop's time,
        // so the two measure reading and creation alone.
        discard(root);
        auto t1 = Clock::now();
        VOrdCollect* again = handRead(path);
        hand += seconds(t1);
        discard(again);
        raw1k += rawRead(path, buffer);
        state.ResumeTiming();
    }
    report(state, "read", archive, hand, raw1k, buffer.size(), 1.5);
    std::remove(path.c_str());
}

// A byte block: the archive against the bare bytes of its file (its own
// encoding is the bytes themselves).
struct ByteBlock : VContainer {
    ByteBlock() : VContainer(1, 50 * 1024 * 1024) {
        // The cast keeps the low byte, so element 37 gets 259 - 256 = 3 and the pattern repeats
        // every 256 elements. For 52428800 elements the largest product is 367001593, which still
        // fits a 32-bit int.
        for (int i = 0; i < elementCount(); ++i) block_[i] = static_cast<char>(i * 7);
    }
};

ByteBlock& byteBlock() {
    static ByteBlock block;
    return block;
}

// Adds nothing to the summary, so the lines printed at the end cover only the small-object
// benchmarks.
void blockReport(benchmark::State& state, double archive, double raw1k, std::size_t bytes) {
    state.counters["raw1k_ms"] =
        benchmark::Counter(raw1k * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio_1k"] = archive / raw1k;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

// The prepare step runs after the archive is opened and before the block is put, so it can set up
// the open stream. It lies inside the measured time.
template <class Prepare>
void writeBlock(benchmark::State& state, const char* name, Prepare prepare) {
    ByteBlock& block = byteBlock();
    const std::string path = benchPath(name);
    double archive = 0, raw1k = 0;
    std::size_t size = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        VArchiver a(path.c_str(), 1);
        a.open(VArchiver::kCreate);
        prepare(a);
        a.putObject(&block);
        a.close();
        const double t = seconds(t0);
        state.SetIterationTime(t);
        archive += t;
        state.PauseTiming();
        // The reference writes the bytes this iteration's archive has just produced, read back
        // while the timing is paused.
        const std::string bytes = slurp(path);
        size = bytes.size();
        raw1k += rawWrite(path + ".raw", bytes);
        state.ResumeTiming();
    }
    blockReport(state, archive, raw1k, size);
    std::remove(path.c_str());
    std::remove((path + ".raw").c_str());
}

void BM_WriteByteBlock50MB(benchmark::State& state) {
    writeBlock(state, "block_w", [](VArchiver&) {});
}

// The same block through a 64 KB buffer instead of the file's 1024 bytes:
// what the block size costs.
void BM_WriteByteBlock50MBBuffer64K(benchmark::State& state) {
    // Only the archive's stream gets the larger buffer. The reference still writes 1024-byte
    // blocks, so ratio_1k can be compared directly with that of the plain benchmark.
    writeBlock(state, "block_w64", [](VArchiver& a) { a.stream().setBufferSize(65536); });
}

void BM_ReadByteBlock50MB(benchmark::State& state) {
    ByteBlock& block = byteBlock();
    const std::string path = benchPath("block_r");
    {
        VArchiver a(path.c_str(), 1);
        a.open(VArchiver::kCreate);
        a.putObject(&block);
        a.close();
    }
    std::vector<char> buffer(slurp(path).size());
    double archive = 0, raw1k = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        VArchiver a(path.c_str(), 1);
        a.open(VArchiver::kRead);
        std::unique_ptr<VObject> root(a.getObject());
        a.close();
        const double t = seconds(t0);
        state.SetIterationTime(t);
        archive += t;
        state.PauseTiming();
        // The block is released before the reference read and after the time was taken, so freeing
        // it counts for neither.
        root.reset();
        raw1k += rawRead(path, buffer);
        state.ResumeTiming();
    }
    blockReport(state, archive, raw1k, buffer.size());
    std::remove(path.c_str());
}

}  // namespace

// The iteration count is fixed, so each average is taken over exactly 5 runs and the library does
// not search for a count of its own.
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

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // A mistyped option ends the program before the large data sets are built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The data sets exist before any timing starts.
    smallObjects();
    byteBlock();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Benchmarks that were filtered out or stopped with an error have left no line here.
    for (const auto& [name, line] : summary()) std::printf("%s\n", line.c_str());
    return 0;
}
