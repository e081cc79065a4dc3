// Opening photographs through Image (header read and full decode into the
// library's bitmap) against Magick++ reading the same file directly, and the
// stretched draw of a 2000 x 1500 rectangle into a 1000 x 750 window against
// a bare QImage scaled draw. Each benchmark times ours as the iteration time
// and reports the reference measured in the same iterations (ref_ms) and the
// ratio ours / reference. Targets: open within 1.2, draw within 1.5. Also a
// 50-megapixel JPEG's first paint against QImage's decode of it.

#include <benchmark/benchmark.h>

#include <Magick++.h>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "platform/imagelib/imagelib.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_view.h"
#include "windows/draw_image.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string benchPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name + "_" + std::to_string(::getpid());
}

// A 24-bit picture with detail everywhere (so that JPEG has work to do).
void fill(Image& image, int w, int h) {
    std::vector<unsigned char> row(3 * std::size_t(w));
    unsigned seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            int noise = int((seed >> 16) & 31);
            row[3 * x] = (unsigned char)((x * 255 / w + noise) & 255);
            row[3 * x + 1] = (unsigned char)((y * 255 / h + noise) & 255);
            row[3 * x + 2] = (unsigned char)(((x ^ y) & 127) + noise);
        }
        image.SetRow(y, -1, row.data());
    }
}

struct Photos {
    std::string jpeg = benchPath("photo24mp.jpg");
    std::string tiff = benchPath("photo24mp.tif");
    Photos() {
        Image photo(6000, 4000, 0);
        fill(photo, 6000, 4000);
        photo.SetFileName(jpeg.c_str());
        photo.Save(13, 95);
        photo.SetFileName(tiff.c_str());
        photo.Save(1 + 7, 95);  // a TIFF code that writes a new file
    }
    ~Photos() {
        std::remove(jpeg.c_str());
        std::remove(tiff.c_str());
    }
};

Photos& photos() {
    static Photos p;
    return p;
}

template <class F>
void withRatio(benchmark::State& state, F body) {
    double ours = 0, ref = 0;
    for (auto _ : state) {
        double o = 0, r = 0;
        body(o, r);
        ours += o;
        ref += r;
        state.SetIterationTime(o);
    }
    state.counters["ref_ms"] = benchmark::Counter(ref * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = ref > 0 ? ours / ref : 0;
}

// Opens the file through Image (header, then the pixels unless headerOnly)
// and through Magick++ (ping or read); the seconds each took.
void openOnce(const std::string& path, bool headerOnly, double& ours, double& ref) {
    auto t0 = Clock::now();
    {
        Image image(path.c_str(), 0);
        int w = 0, h = 0;
        image.GetSize(w, h);
        benchmark::DoNotOptimize(headerOnly ? w : image.GetHandle());
    }
    ours = since(t0);
    auto r0 = Clock::now();
    {
        Magick::Image direct;
        if (headerOnly)
            direct.ping(path);
        else
            direct.read(path);
        benchmark::DoNotOptimize(direct.columns());
    }
    ref = since(r0);
}

void BM_OpenJpeg24MP(benchmark::State& state) {
    const std::string& path = photos().jpeg;
    withRatio(state, [&](double& o, double& r) { openOnce(path, false, o, r); });
}
BENCHMARK(BM_OpenJpeg24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenTiff24MP(benchmark::State& state) {
    const std::string& path = photos().tiff;
    withRatio(state, [&](double& o, double& r) { openOnce(path, false, o, r); });
}
BENCHMARK(BM_OpenTiff24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The header read alone, against Magick++'s ping.
void BM_HeaderTiff24MP(benchmark::State& state) {
    const std::string& path = photos().tiff;
    withRatio(state, [&](double& o, double& r) { openOnce(path, true, o, r); });
}
BENCHMARK(BM_HeaderTiff24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

class Canvas : public VView {
  public:
    explicit Canvas(VWindow* parent) : VView(VFrame(0, 0, 1000, 750), parent) {}
    int paint() override { return 1; }
};

void BM_StretchDraw2000x1500Into1000x750(benchmark::State& state) {
    VWindow top(VFrame(0, 0, 1000, 750), nullptr);
    auto* view = new Canvas(&top);
    top.show();
    Image source(2000, 1500, 0);
    fill(source, 2000, 1500);
    source.SetRect(0, 0, 2000, 1500);

    QImage bare(2000, 1500, QImage::Format_RGB32);
    for (int y = 0; y < 1500; ++y)
        for (int x = 0; x < 2000; ++x) bare.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
    QImage window(1000, 750, QImage::Format_RGB32);

    withRatio(state, [&](double& o, double& r) {
        auto t0 = Clock::now();
        {
            VPort port(view);
            port.open();
            DrawImage(source, port, 0, 0, 1000, 750);
            port.close();
        }
        o = since(t0);
        auto r0 = Clock::now();
        {
            QPainter p(&window);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(QRect(0, 0, 1000, 750), bare, QRect(0, 0, 2000, 1500));
        }
        r = since(r0);
    });
}
BENCHMARK(BM_StretchDraw2000x1500Into1000x750)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// A 50-megapixel JPEG from nothing to its first paint, fitted into a
// 1000 x 750 window, against QImage decoding the same file whole (target:
// within 1.3).
void BM_FirstPaintJpeg50MP(benchmark::State& state) {
    const std::string path = benchPath("photo50mp.jpg");
    {
        Image photo(8192, 6144, 0);
        fill(photo, 8192, 6144);
        photo.SetFileName(path.c_str());
        photo.Save(13, 95);
    }
    // QImage's own limit on a decode's memory would refuse the photograph.
    QImageReader::setAllocationLimit(0);
    VWindow top(VFrame(0, 0, 1000, 750), nullptr);
    auto* view = new Canvas(&top);
    top.show();
    VNotifier::instance()->drainMessages();
    withRatio(state, [&](double& o, double& r) {
        auto t0 = Clock::now();
        {
            Image photo(path.c_str(), 0);
            int w = 0, h = 0;
            photo.GetSize(w, h);
            photo.GetHandle();
            VPort port(view);
            port.open();
            DrawImage(photo, port, 0, 0, 1000, 750);
            port.close();
        }
        o = since(t0);
        auto r0 = Clock::now();
        {
            QImage decoded(QString::fromStdString(path));
            if (decoded.isNull()) state.SkipWithError("QImage could not read the photograph");
            benchmark::DoNotOptimize(decoded.width());
        }
        r = since(r0);
    });
    std::remove(path.c_str());
}
BENCHMARK(BM_FirstPaintJpeg50MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    VNotifier::startup(argc, argv);
    VNotifier::instance();
    imagelib::decodeCount();  // our ImageMagick set-up first
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
