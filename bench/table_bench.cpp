// The point table: sorting 30,000 points on each column (budget 50 ms), a
// full repaint of a window-sized table with a selection (budget 16 ms, a
// frame), and the table's answer to a notice from every point, as a
// photograph removed with its marks sends (budget 16 ms). Each reports its time and its ratio to
// the budget (ratio_budget, the target: at most 1).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_view.h"
#include "services/changable_collection.h"
#include "table/edit_table_model.h"
#include "table/table_view.h"
#include "table/v_table_sub_view.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns seconds, the unit SetIterationTime expects; ReportBudget turns the sum of these into
// milliseconds.
double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The mean time of an iteration and its ratio to the budget.
void ReportBudget(benchmark::State& state, double total, double budgetMs) {
    // The total is in seconds over all iterations, so this must run after the timing loop. With 5
    // iterations taking 0.2 s together, ms is 1000 * 0.2 / 5 = 40, and against a budget of 50 the
    // ratio is 0.8.
    const double ms = 1000.0 * total / static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
    state.counters["ratio_budget"] = ms / budgetMs;
}

// n processed points at scattered places, each marked on two of three
// photographs, so that every column has something to compare.
std::unique_ptr<Project> MakeProject(int n) {
    auto project = std::make_unique<Project>();
    std::vector<Photograph*> photos;
    for (int i = 0; i < 3; ++i) {
        auto* photo = new Photograph(("p" + std::to_string(i) + ".bmp").c_str());
        photo->SetImageSize(1000, 800);
        project->GetPhotoCollection()->AddPhotograph(photo);
        photos.push_back(photo);
    }
    // A fixed seed gives every run the same sequence, so timings of different runs compare the
    // same data.
    unsigned seed = 12345;
    auto next = [&seed] {
        // The unsigned product wraps by definition. The low 8 bits, the least random ones of such
        // a generator, are dropped, and the rest becomes a value from 0 to 99.999 in steps of
        // 0.001.
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 100000) / 1000.0;
    };
    for (int i = 0; i < n; ++i) {
        auto* point = new ObjectPoint(project->GetObjectPoints(), project->NextPointId(), nullptr);
        project->GetObjectPoints()->add(point);
        for (int k = 0; k < 2; ++k) {
            auto* mark =
                new MarkedPoint(Point2DRandom(RandomVariable(next()), RandomVariable(next())),
                                nullptr, MarkedPoint::NormalMark);
            // Point 4 goes on photographs 1 and 2, point 5 on 2 and 0. Over 30,000 points each
            // photograph gets 20,000 marks.
            photos[static_cast<std::size_t>((i + k) % 3)]->AddMarkedPoint(mark);
            mark->SetObjectPoint(point);
        }
        point->SetApproximation(
            Point3DRandom(RandomVariable(next()), RandomVariable(next()), RandomVariable(next())));
        point->SetProcessed(1);
    }
    return project;
}

void BM_SortColumn(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int col = static_cast<int>(state.range(1));
    std::unique_ptr<Project> project = MakeProject(n);
    // One model serves all the iterations, so only the first sort meets it as newly built.
    EditTableModel model(nullptr, project.get());
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        model.SortByColumn(col);
        const double s = since(t0);
        total += s;
        state.SetIterationTime(s);
    }
    ReportBudget(state, total, 50.0);
}
// Both sizes are held against the same 50 ms, though the budget is meant for 30,000 points.
BENCHMARK(BM_SortColumn)
    ->ArgsProduct({{1000, 30000}, {0, 1, 2, 3, 4, 5, 6}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_NoticeFromEveryRow(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<Project> project = MakeProject(n);
    EditTableModel model(nullptr, project.get());
    std::vector<ObjectPoint*> points;
    // The points are collected in row order before timing starts, so PointAt is not part of the
    // measured cost.
    for (int row = 0; row < model.Rows(); ++row) points.push_back(model.PointAt(row));
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Summing the row numbers gives the lookups a result that DoNotOptimize keeps alive. For
        // 30,000 rows the sum is at most 449,985,000, which fits even a 32-bit long.
        long cells = 0;
        for (ObjectPoint* point : points)
            if (model.Classify(point) == EditTableModel::kCellsChanged)
                cells += model.RowOfPoint(point);
        benchmark::DoNotOptimize(cells);
        const double s = since(t0);
        total += s;
        state.SetIterationTime(s);
    }
    ReportBudget(state, total, 16.0);
}
BENCHMARK(BM_NoticeFromEveryRow)
    ->Arg(1000)
    ->Arg(30000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_RepaintTable(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<Project> project = MakeProject(n);
    // Declared after the project, so it is destroyed before the project that the model was given.
    VView top(VFrame(0, 0, 700, 520), nullptr);
    top.show();
    auto* model = new EditTableModel(nullptr, project.get());
    for (int col = 0; col < 7; ++col) model->SetColWidth(col, 80);
    model->SetDefaultRowHeight(16);
    auto* table = new TableView(model, VFrame(0, 0, 700, 520), &top, 0, 16);
    // Selects ten rows, 0 to 27. At 16 pixels each they end at 448 of the window's 520, leaving 72
    // for what stands above them.
    for (int row = 0; row < 30; row += 3) table->SelectRow(row, row > 0);
    // Messages left from showing and selecting are handled here, so that they don't fall into the
    // first timed repaint.
    VNotifier::instance()->drainMessages();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Header and body are both invalidated before either is updated, and the one measured time
        // covers the two together.
        table->GetBody()->invalidate();
        table->GetColHeader()->invalidate();
        table->GetColHeader()->updateNow();
        table->GetBody()->updateNow();
        const double s = since(t0);
        total += s;
        state.SetIterationTime(s);
    }
    ReportBudget(state, total, 16.0);
}
// The window is the same at both sizes, so a difference between them shows a cost that grows with
// the rows out of view.
BENCHMARK(BM_RepaintTable)
    ->Arg(1000)
    ->Arg(30000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    // This must come before startup, since Qt reads the variable when the application object is
    // made. A platform already chosen in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    VNotifier::startup(argc, argv);
    VNotifier::instance();
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows, so a mistyped one ends the program with 1
    // before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
