// A photograph that already holds 5,000 marks: the latency from a press in
// Mark Points mode to the repainted window with the new mark, and a
// selection band dragged over all the marks, each against the 16 ms of one
// frame at 60 Hz (the ratio counter; target: below 1). The view gets the
// window's mouse events and the event loop then runs until the repaint is
// done.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "features/marked_point.h"
#include "imaging/image.h"
#include "marking/display_list.h"
#include "marking/mark_photo_view.h"
#include "marking/point_manager.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_view.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"

namespace {

void drain() {
    VNotifier::instance()->drainMessages();
}

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 0.016;
constexpr int kMarks = 5000;
constexpr int kW = 1000, kH = 750;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// One window on a photograph of kMarks marks spread over it.
struct MarkedWindow {
    testsupport::TempFolder folder{"marking-bench"};
    ChangeAgent agent;
    Project project;
    PointManager manager;
    std::unique_ptr<VView> window;
    MarkPhotoView* view = nullptr;

    MarkedWindow() {
        VNotifier::instance()->enableMouseMoves(1);
        const std::string path = folder.file("photo.bmp");
        Image picture(kW, kH, 0);
        std::vector<unsigned char> row(3 * kW);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < 3 * kW; ++x) row[x] = (unsigned char)(x ^ y);
            picture.SetRow(y, -1, row.data());
        }
        picture.SetFileName(path.c_str());
        picture.Save(-1, 95);
        auto* photo = new Photograph();
        photo->SetFileName(path.c_str());
        project.GetPhotoCollection()->AddPhotograph(photo);
        project.SetChangeAgent(&agent);
        manager.SetChangeAgent(&agent);
        manager.SetProject(&project);
        // A grid of marks, each of its own point.
        for (int i = 0; i < kMarks; ++i) {
            const double x = 10 + (i % 100) * 9.8, y = 10 + (i / 100) * 14.6;
            auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(x), RandomVariable(y)),
                                         &agent, MarkedPoint::NormalMark);
            manager.AssignObjectPoint(mark);
            photo->AddMarkedPoint(mark);
        }
        agent.Commit();
        window = std::make_unique<VView>(VFrame(0, 0, kW, kH), nullptr);
        window->show();
        drain();
        view = new MarkPhotoView(photo, &project, window.get(), 0, 0);
        view->SetPointManager(&manager);
        // What the photo windows show at first: no point ids, tags or
        // residuals.
        view->GetDisplayList()->SetVisibleBits(kShowAll & ~(kShowIds | kShowTags | kShowResiduals));
        drain();
        view->FitZoom(kW + 1, kH + 1);
        drain();
    }
    ~MarkedWindow() {
        window.reset();
        // The points of released marks leave the project in a second step.
        agent.Commit();
        agent.Commit();
    }
};

void BM_PressToRepaintOfANewMark(benchmark::State& state) {
    MarkedWindow w;
    w.view->SetMode(PhotoViewMode::MarkPoints);
    double total = 0;
    int i = 0;
    for (auto _ : state) {
        // Between the grid's marks, so that each press makes a new one.
        const int x = 15 + (i % 90) * 10, y = 17 + (i / 90 % 40) * 15;
        ++i;
        auto t0 = Clock::now();
        w.view->mouseDown(x, y);
        w.view->mouseUp(x, y);
        drain();
        const double s = since(t0);
        total += s;
        state.SetIterationTime(s);
        w.agent.Undo();
        drain();
    }
    const double mean = state.iterations() ? total / double(state.iterations()) : 0;
    state.counters["ratio"] = mean / kFrame;
    state.counters["marks"] = double(w.view->GetDisplayList()->PointItems().size());
}
BENCHMARK(BM_PressToRepaintOfANewMark)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SelectionBandOverAllMarks(benchmark::State& state) {
    MarkedWindow w;
    w.view->SetMode(PhotoViewMode::Select);
    double total = 0;
    for (auto _ : state) {
        // From nothing selected, as a person starts a band.
        w.view->ClearSelection();
        drain();
        auto t0 = Clock::now();
        w.view->mouseDown(2, 2);
        w.view->mouseMove(400, 300, 1);
        w.view->mouseMove(kW - 2, kH - 2, 1);
        w.view->mouseUp(kW - 2, kH - 2);
        drain();
        const double s = since(t0);
        total += s;
        state.SetIterationTime(s);
    }
    const double mean = state.iterations() ? total / double(state.iterations()) : 0;
    state.counters["ratio"] = mean / kFrame;
    state.counters["selected"] = double(w.view->GetDisplayList()->SelectedPoints().size());
}
BENCHMARK(BM_SelectionBandOverAllMarks)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
