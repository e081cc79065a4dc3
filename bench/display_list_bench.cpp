// Drawing the display list of a photograph with 5,000 marks and 500 lines
// over a window-sized region against drawing the same symbols and lines
// with plain QPainter calls into an image of the same size (target: within
// 2). Ours is the iteration time; the reference is reported as ref_ms with
// the ratio.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "features/feature_collection.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "imaging/image.h"
#include "marking/display_bitmaps.h"
#include "marking/display_list.h"
#include "marking/image_graphic_view.h"
#include "model/photograph.h"
#include "numerics/point_2d_random.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Copies the bitmap pixel by pixel into Qt's format, so that the reference draws the same symbol.
// The size is fixed at 8 by 8, which the offset of 4 in the drawing loop relies on.
QImage toQImage(const VBitMap& b) {
    QImage out(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            VColor c = b.pixel(x, y);
            out.setPixel(x, y, qRgb(c.red(), c.green(), c.blue()));
        }
    return out;
}

void BM_DisplayListDraw(benchmark::State& state) {
    const int vw = 1000, vh = 750, marks = 5000, lines = 500;
    VView top(VFrame(0, 0, vw, vh), nullptr);
    top.show();
    Image source(vw, vh, 0);
    auto* pane = new ImageGraphicView(VFrame(0, 0, vw, vh), &top, 0, &source);
    // Messages still waiting after the views are set up are handled here, so that they do not fall
    // into the first timed draw.
    VNotifier::instance()->drainMessages();

    Photograph photo;
    FeatureCollection features;
    std::vector<std::unique_ptr<ObjectPoint>> points;
    // The marks' positions again as plain pixels, in the same order as points, for the reference
    // loop.
    std::vector<QPoint> at;
    for (int i = 0; i < marks; ++i) {
        points.push_back(std::make_unique<ObjectPoint>(nullptr, i + 1, nullptr));
        // The steps of 37 and 53 scatter the marks over the region: mark 30 lands at x = 5 + 1110
        // % 990 = 125 and y = 5 + 1590 % 740 = 115. The margin of 5 keeps an 8-pixel symbol inside
        // the image.
        double x = 5 + (i * 37) % (vw - 10), y = 5 + (i * 53) % (vh - 10);
        auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(x), RandomVariable(y)), nullptr,
                                     MarkedPoint::NormalMark);
        photo.AddMarkedPoint(mark);
        mark->SetObjectPoint(points.back().get());
        at.emplace_back(int(x), int(y));
    }
    for (int i = 0; i < lines; ++i) {
        auto* line = new Line(nullptr, 0);
        // Line i joins marks 2i and 2i + 1, so 500 lines use the first 1000 marks without sharing
        // one. The reference loop must pair them the same way.
        line->AddObjectPoint(points[2 * i].get());
        line->AddObjectPoint(points[2 * i + 1].get());
        features.add(line);
    }
    DisplayList list(&photo, &features);
    list.SetView(pane);
    list.Rebuild();
    // The reference loop draws no text, so ids are switched off to keep the two comparable.
    list.SetVisible(kShowIds, 0);

    DisplayBitmaps& bitmaps = DisplayBitmaps::Global();
    // Both images are converted once, ahead of the loop, so the reference time holds drawing
    // alone.
    QImage mask = toQImage(bitmaps.Mask(DisplayBitmaps::point));
    QImage symbol = toQImage(bitmaps.Symbol(DisplayBitmaps::point, VColor(255, 255, 255)));
    QImage bare(vw, vh, QImage::Format_RGB32);
    bare.fill(Qt::gray);
    QPen black(Qt::black, 0), dotted(Qt::white, 0, Qt::DotLine);

    double ours = 0, ref = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        list.Draw();
        double o = since(t0);
        auto r0 = Clock::now();
        {
            // The painter lives in its own block so that it has finished with the image before the
            // time is read.
            QPainter p(&bare);
            for (int i = 0; i < lines; ++i) {
                // The solid black line goes first and the white dots over it, so the gaps between
                // the dots show black. In the other order the black would cover the dots.
                p.setPen(black);
                p.drawLine(at[2 * i], at[2 * i + 1]);
                p.setPen(dotted);
                p.drawLine(at[2 * i], at[2 * i + 1]);
            }
            for (const QPoint& q : at) {
                // AND with the mask clears the pixels where the mask is black and keeps those
                // where it is white; OR then adds the symbol's colour. A grey A0 becomes 00 and
                // then FF under a white symbol pixel. Swapping the steps would let the mask wipe
                // out the symbol.
                p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                p.drawImage(q.x() - 4, q.y() - 4, mask);
                p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
                p.drawImage(q.x() - 4, q.y() - 4, symbol);
            }
        }
        double rr = since(r0);
        ours += o;
        ref += rr;
        state.SetIterationTime(o);
    }
    // The sum in milliseconds is divided by the iteration count when reported. The ratio below
    // needs no such division, as both totals cover the same iterations.
    state.counters["ref_ms"] = benchmark::Counter(ref * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = ref > 0 ? ours / ref : 0;
}
BENCHMARK(BM_DisplayListDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this variable when the application object is created, so it has to be set before
    // startup. A platform chosen by the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    VNotifier::startup(argc, argv);
    VNotifier::instance();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
