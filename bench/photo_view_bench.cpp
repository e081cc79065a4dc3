// The image pane's redraw of a window-sized region at each zoom step against
// a bare QImage stretched draw of the same pixels in a plain Qt window of the
// same size, each repainted at once, the two alternating (target: within 1.3
// at every step, of the medians and of the minima: a redraw takes about a
// millisecond, so the means carry the preemptions of a shared machine), for
// a colour photograph, a grey one and one of 8 bits with a table of colours
// (the reference's pixels in Qt's own format of the kind), and one pan step
// of a photo window on a 50-megapixel photograph against the 16 ms of one
// frame at 60 Hz (target: below 1). Each benchmark times ours as the
// iteration time and reports the reference (ref_ms) and the ratio. The
// expansion of a window of 24-bit rows at 1:1 by each kit of instructions the
// processor runs is timed against copying the same window of 32-bit rows.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QList>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/image.h"
#include "marking/image_graphic_view.h"
#include "marking/photo_view.h"
#include "model/photograph.h"
#include "platform/imagelib/gui/row_expansion.h"
#include "platform/imagelib/imagelib.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double minimum(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    const std::size_t m = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(m), v.end());
    if (v.size() % 2) return v[m];
    return 0.5 * (v[m] + *std::max_element(v.begin(), v.begin() + std::ptrdiff_t(m)));
}

void fill(Image& image, int w, int h) {
    std::vector<unsigned char> row(3 * std::size_t(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            row[3 * std::size_t(x)] = (unsigned char)x;
            row[3 * std::size_t(x) + 1] = (unsigned char)y;
            row[3 * std::size_t(x) + 2] = (unsigned char)(x ^ y);
        }
        image.SetRow(y, -1, row.data());
    }
}

// Times ours and the reference alternately over the benchmark's iterations,
// ours as the iteration time, and reports the reference's median (ref_ms) and
// the ratios of the medians and of the minima, printed under the label.
template <class Ours, class Reference>
void timeAgainst(benchmark::State& state, Ours ours, Reference reference, const std::string& label,
                 const char* referenceName) {
    std::vector<double> oursTimes, refTimes;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours();
        const double o = since(t0);
        auto r0 = Clock::now();
        reference();
        refTimes.push_back(since(r0));
        oursTimes.push_back(o);
        state.SetIterationTime(o);
    }
    const double oursMin = minimum(oursTimes), refMin = minimum(refTimes);
    const double oursMedian = median(oursTimes), refMedian = median(refTimes);
    state.counters["ref_ms"] = 1000.0 * refMedian;
    state.counters["median_ratio"] = refMedian > 0 ? oursMedian / refMedian : 0;
    state.counters["min_ratio"] = refMin > 0 ? oursMin / refMin : 0;
    std::printf("%s: median %.3f ms, %s %.3f ms, ratio %.2f; min %.3f ms, %s %.3f ms, ratio %.2f\n",
                label.c_str(), 1000 * oursMedian, referenceName, 1000 * refMedian,
                state.counters["median_ratio"].value, 1000 * oursMin, referenceName, 1000 * refMin,
                state.counters["min_ratio"].value);
}

// An 8-bit photograph of the levels x ^ y, its table the grey ramp as the
// grey photographs read from files have it, or one of colours, and the same
// pixels in Qt's grey or indexed format.
void fillEightBit(Image& image, QImage& bare, int w, int h, bool greyRamp) {
    std::vector<unsigned char> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) row[std::size_t(x)] = (unsigned char)(x ^ y);
        image.SetRow(y, -1, row.data());
        std::copy(row.begin(), row.end(), bare.scanLine(y));
    }
    unsigned char table[1024];
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i) {
        const int red = i, green = greyRamp ? i : 255 - i, blue = greyRamp ? i : (3 * i) & 255;
        table[4 * i] = (unsigned char)blue;
        table[4 * i + 1] = (unsigned char)green;
        table[4 * i + 2] = (unsigned char)red;
        table[4 * i + 3] = 0;
        colours.append(qRgb(red, green, blue));
    }
    imagelib::setColorTable(image.GetHandle(), table);
    if (!greyRamp) bare.setColorTable(colours);
}

// The reference: a native window that paints the source rectangle of a
// QImage stretched over itself.
class BareWindow : public QWidget {
  public:
    BareWindow(const QImage& image, QRect source) : image_(image), source_(source) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(rect(), image_, source_);
    }

  private:
    const QImage& image_;
    QRect source_;
};

// The photographs of the redraw: 24-bit, 8-bit grey, 8-bit of a colour table.
enum Kind { colour, grey, colourTable };

void BM_PaneRedrawAtZoom(benchmark::State& state) {
    const int n = int(state.range(0)), d = int(state.range(1));
    const auto kind = Kind(state.range(2));
    const int iw = 4000, ih = 3000, vw = 1000, vh = 750;
    VView top(VFrame(0, 0, vw, vh), nullptr);
    top.show();
    Image source(iw, ih, kind == colour ? 0 : 1);
    QImage bare(iw, ih,
                kind == colour ? QImage::Format_RGB32
                : kind == grey ? QImage::Format_Grayscale8
                               : QImage::Format_Indexed8);
    if (kind != colour) {
        fillEightBit(source, bare, iw, ih, kind == grey);
    } else {
        fill(source, iw, ih);
        for (int y = 0; y < ih; ++y) {
            auto* line = reinterpret_cast<QRgb*>(bare.scanLine(y));
            for (int x = 0; x < iw; ++x) line[x] = qRgb(x ^ y, y & 255, x & 255);
        }
    }
    auto* pane = new ImageGraphicView(VFrame(0, 0, vw, vh), &top, 0, &source);
    pane->SetZoom(n, d, vw, vh);
    pane->CenterOn(iw / 2, ih / 2);
    pane->SetHoldUpdates(0);
    VNotifier::instance()->drainMessages();
    const VRect r = *pane->GetSourceRect();

    BareWindow bareWindow(bare, QRect(r.left, r.top, r.width(), r.height()));
    bareWindow.setGeometry(0, 0, vw, vh);
    bareWindow.show();
    VNotifier::instance()->drainMessages();
    timeAgainst(
        state,
        [&] {
            pane->RepaintAll();
            VNotifier::instance()->drainMessages();
        },
        [&] {
            bareWindow.repaint();
            VNotifier::instance()->drainMessages();
        },
        std::string(kind == colour ? "Redraw"
                    : kind == grey ? "Grey redraw"
                                   : "Table redraw") +
            " at " + std::to_string(n) + ":" + std::to_string(d),
        "QImage");
}
BENCHMARK(BM_PaneRedrawAtZoom)
    ->ArgNames({"n", "d", "kind"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (Kind kind : {colour, grey, colourTable})
            for (auto [n, d] : {std::pair{2, 2}, {2, 4}, {2, 8}, {3, 2}, {4, 2}, {8, 2}})
                b->Args({n, d, kind});
    })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    // A redraw takes about a millisecond: over fewer, one preemption on a
    // shared machine outweighs the difference measured.
    ->Iterations(getenv("PV_ITER") ? atoi(getenv("PV_ITER")) : 200);

// A 1000 x 750 window of a 4000 x 3000 photograph, its rows bottom-up as the
// photographs keep them, expanded by one kit into a picture of the window's
// size, against copying the same window of a 32-bit photograph row by row.
void BM_RowExpansionAtOneToOne(benchmark::State& state) {
    const auto kit = imagelib::RowKit(state.range(0));
    if (int(kit) > int(imagelib::widestRowKit())) {
        state.SkipWithError("the processor does not run this kit");
        return;
    }
    const int iw = 4000, ih = 3000, vw = 1000, vh = 750, x0 = 1500, y0 = 1125;
    std::vector<unsigned char> source(3 * std::size_t(iw) * ih);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = (unsigned char)(i * 7);
    std::vector<uint32_t> bare(std::size_t(iw) * ih, 0xFF102030u);
    std::vector<uint32_t> ours(std::size_t(vw) * vh), copied(std::size_t(vw) * vh);
    auto row = [&](int y) { return source.data() + 3 * (std::size_t(ih - 1 - y) * iw + x0); };
    static const char* const names[] = {"plain", "SSSE3", "AVX2"};
    timeAgainst(
        state,
        [&] {
            for (int r = 0; r < vh; ++r)
                imagelib::expandRow24(row(y0 + r), vw, ours.data() + std::size_t(r) * vw,
                                      r + 1 < vh ? row(y0 + r + 1) : nullptr, kit);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            for (int r = 0; r < vh; ++r)
                std::memcpy(copied.data() + std::size_t(r) * vw,
                            bare.data() + std::size_t(y0 + r) * iw + x0, 4 * std::size_t(vw));
            benchmark::DoNotOptimize(copied.data());
        },
        std::string("Rows expanded at 1:1 by ") + names[state.range(0)], "memcpy");
}
BENCHMARK(BM_RowExpansionAtOneToOne)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

void BM_PanStep50MP(benchmark::State& state) {
    const int iw = 8200, ih = 6100;
    VView top(VFrame(0, 0, 1000, 750), nullptr);
    top.show();
    Photograph photo;
    auto* image = new Image(iw, ih, 0);
    photo.SetImage(image);
    auto* view = new PhotoView(&photo, &top, 0, 0);
    view->FitZoom(iw + 1, ih + 1);  // 1:1
    view->GetImagePane()->CenterOn(iw / 2, ih / 2);
    VNotifier::instance()->drainMessages();
    view->SetMode(PhotoViewMode::Pan);
    view->PointerEvent(500, 400, 1);
    int step = 0;
    double ours = 0;
    for (auto _ : state) {
        int dx = (step++ % 2) ? 7 : -7;
        auto t0 = Clock::now();
        view->Drag(500 + dx, 400 + dx, 1);
        VNotifier::instance()->drainMessages();
        double o = since(t0);
        ours += o;
        state.SetIterationTime(o);
    }
    view->FinishPanRedraw();
    const double frame = 1.0 / 60.0;
    state.counters["ref_ms"] = frame * 1000.0;
    state.counters["ratio"] = benchmark::Counter(ours / frame, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PanStep50MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    VNotifier::startup(argc, argv);
    VNotifier::instance();
    imagelib::decodeCount();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
