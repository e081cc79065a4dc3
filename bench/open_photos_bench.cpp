// Open All Photos on the 49-photograph project (7,776 points, 31,843 marks)
// through the main view's own command, from the command to every window
// drawn, against decoding the same 49 JPEGs with QImage one after another in
// the same run (the ratio counter; target: within 2). The photographs are
// written as JPEGs first, at the project's own size and at 8 megapixels.
// The memory counter is the growth of the peak resident set over the open
// against the decoded pixels (24 bits each; target: within 1.1), from the
// main window already on the screen. Run it
// under Xvfb, with --benchmark_repetitions for the spread.

#include <benchmark/benchmark.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main_frame.h"
#include "bench/own_settings.h"
#include "app/xq_view.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/v_ord_collect.h"
#include "processing/testdata/bal_project.h"
#include "services/preferences.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void drain() {
    VNotifier::instance()->drainMessages();
}

// A field from /proc/self/status in bytes.
double statusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::atof(line.c_str() + key.size()) * 1024;
    return 0;
}

// Until the windows shown are on the screen and drawn, as a person's main
// window is before the photographs open: what the toolkit keeps for a
// window it shows the first time is no part of the open.
void settleShown() {
    const auto t0 = Clock::now();
    for (;;) {
        drain();
        bool exposed = true;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible() && !window->isExposed()) exposed = false;
        if (exposed || since(t0) > 5) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    drain();
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The settings file, written before anything else, so that it is as old as
// a person's would be when the photographs open.
bench::OwnSettings& settings() {
    return bench::UseOwnSettings("open-photos-bench");
}

// The 49 photographs at that size: textured, so that the decoder has work
// like a photograph's.
std::vector<std::string> writeJpegs(int w, int h) {
    std::vector<std::string> paths;
    QImage picture(w, h, QImage::Format_RGB32);
    for (int k = 0; k < 49; ++k) {
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < w; ++x) {
                unsigned n = unsigned(x * 7919 + y * 104729 + k * 31) * 2654435761u;
                int g = int(((x + k * 13) ^ (y * 3)) & 0xff);
                row[x] = qRgb((g + int(n >> 28)) & 0xff, (g / 2 + int(n >> 27)) & 0xff,
                              (255 - g + int(n >> 29)) & 0xff);
            }
        }
        const std::string path =
            settings().folder.file(std::to_string(w) + "-" + std::to_string(k) + ".jpg");
        picture.save(QString::fromStdString(path), "JPEG", 90);
        paths.push_back(path);
    }
    return paths;
}

void BM_OpenAllPhotos(benchmark::State& state) {
    settings();
    const int w = int(state.range(0)), h = int(state.range(1));
    const std::vector<std::string> jpegs = writeJpegs(w, h);
    // What a person's settings file is by now: older than the clock of the
    // file system can confuse.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const double pixels = 49.0 * w * h * 3;
    double ours = 0, reference = 0, grown = 0;
    for (auto _ : state) {
        std::unique_ptr<Project> project = bal_project::Load(bal_project::LadybugPath(true));
        if (!project) {
            state.SkipWithError("no Ladybug problem");
            return;
        }
        VOrdCollect* photos = project->GetPhotoCollection()->GetPhotographs();
        for (int i = 0; i < photos->count(); ++i)
            static_cast<Photograph*>(photos->idAt(i))
                ->SetFileName(jpegs[std::size_t(i) % jpegs.size()].c_str());
        auto view = std::make_unique<XqView>();
        view->SetupUI();
        view->Frame()->resize(1600, 1000);
        view->Frame()->show();
        view->SetProject(project.release());
        view->CommitChanges();
        settleShown();

        const double before = statusBytes("VmRSS");
        resetPeak();
        const auto t0 = Clock::now();
        view->OpenAllPhotos();
        drain();
        const double t = since(t0);
        grown = statusBytes("VmHWM") - before;
        view.reset();
        drain();

        const auto t1 = Clock::now();
        std::vector<QImage> decoded;
        for (const std::string& path : jpegs) decoded.emplace_back(QString::fromStdString(path));
        const double r = since(t1);
        for (const QImage& image : decoded)
            if (image.isNull()) state.SkipWithError("QImage could not read a photograph");
        decoded.clear();

        state.SetIterationTime(t);
        ours += t;
        reference += r;
    }
    state.counters["ref_ms"] = 1000 * reference / double(state.iterations());
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    state.counters["memory"] = grown / pixels;
    std::printf(
        "Open All Photos %dx%d: %.0f ms, QImage %.0f ms, ratio %.2f, memory %.2f of the "
        "decoded pixels (%+.1f MB)\n",
        w, h, 1000 * ours / double(state.iterations()),
        1000 * reference / double(state.iterations()), ours / reference, grown / pixels,
        (grown - pixels) / 1e6);
}
BENCHMARK(BM_OpenAllPhotos)
    ->Args({1198, 1198})
    ->Args({3264, 2448})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
