// The extraction of a 2000-pixel-wide ortho-photo (bilinear) from a
// 24-megapixel photograph of a square plane, against OpenCV's remap of the
// same map measured in the same iterations. Ours computes the map as it
// samples (face search, collinearity, lens); the reference is given the
// map ready made. Both run on one thread: OpenCV's own threads are switched
// off, and the extraction uses none. Twenty iterations, as the shared
// machine's load moves single ones. Reports ref_ms and the ratio ours /
// reference. Target: within 2.

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "features/object_point.h"
#include "features/surface_element.h"
#include "imaging/image.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "numerics/matrix_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "numerics/random_variable.h"
#include "numerics/vector_random.h"
#include "platform/views/v_ord_collect.h"
#include "textures/texture_extract.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPhotoW = 6000, kPhotoH = 4000, kOutWidth = 2000;

// A photograph of the plane Z = 0 over x 0..1, y -1..0 (two faces), taken
// from below looking up, with some lens distortion.
struct Scene {
    Camera camera;
    CameraStation station;
    Photograph photo;
    std::vector<std::unique_ptr<ObjectPoint>> points;
    std::vector<std::unique_ptr<SurfaceElement>> faces;
    cv::Mat source;

    Scene() {
        camera.SetFormatSize(Point2DRandom(RandomVariable(36.0), RandomVariable(24.0)), 1);
        camera.SetPrincipalPoint(Point2DRandom(RandomVariable(18.0), RandomVariable(12.0)), 1);
        camera.SetFocalLength(RandomVariable(50.0), 1);
        VectorRandom k(4);
        k(1) = RandomVariable(-2e-5);
        k(2) = RandomVariable(3e-8);
        k(3) = RandomVariable(2e-5);
        k(4) = RandomVariable(-3e-5);
        camera.SetLensDistortion(k, 1);
        MatrixDouble R(3, 3);
        R(1, 1) = 1.0;
        R(2, 2) = -1.0;
        R(3, 3) = -1.0;
        station.SetPosition(
            Point3DRandom(RandomVariable(0.5), RandomVariable(-0.5), RandomVariable(-2.2)), 0);
        station.SetRotationMatrix(R);
        photo.SetCamera(&camera, 0);
        photo.SetCameraStation(&station, 0);
        station.SetPhotograph(&photo);

        auto* image = new Image(kPhotoW, kPhotoH, 0);
        source.create(kPhotoH, kPhotoW, CV_8UC3);
        std::vector<unsigned char> row(3 * std::size_t(kPhotoW));
        for (int y = 0; y < kPhotoH; ++y) {
            for (int x = 0; x < kPhotoW; ++x) {
                row[3 * x] = (unsigned char)(x * 7 + y);
                row[3 * x + 1] = (unsigned char)(x ^ y);
                row[3 * x + 2] = (unsigned char)(y * 3);
            }
            image->SetRow(y, -1, row.data());
            std::copy(row.begin(), row.end(), source.ptr<unsigned char>(y));
        }
        photo.SetImage(image);

        const double corner[4][2] = {{0, 0}, {1, 0}, {0, -1}, {1, -1}};
        for (int i = 0; i < 4; ++i) {
            auto* p = new ObjectPoint(nullptr, i + 1, nullptr);
            p->SetApproximation(Point3DRandom(RandomVariable(corner[i][0]),
                                              RandomVariable(corner[i][1]), RandomVariable(0.0)));
            p->SetProcessed(1);
            points.emplace_back(p);
        }
        for (auto [a, b, c] : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{1, 3, 2}}) {
            auto* f = new SurfaceElement;
            for (int i : {a, b, c}) f->AddObjectPoint(points[std::size_t(i)].get());
            faces.emplace_back(f);
        }
    }
    ~Scene() {
        station.SetPhotograph(nullptr);
        photo.SetCameraStation(nullptr, 0);
        photo.SetCamera(nullptr, 0);
    }
    void Faces(VOrdCollect& out) const {
        for (const auto& f : faces) out.add(f.get());
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_OrthoPhoto2000From24MP(benchmark::State& state) {
    Scene& s = scene();
    cv::setNumThreads(1);
    // The map of the same extraction, made once for the reference.
    VOrdCollect faces;
    s.Faces(faces);
    TextureExtract mapper(&s.photo, &faces, nullptr, 0.0, kOutWidth, 1, 0);
    if (!mapper.Extract()) {
        state.SkipWithError("the extraction failed");
        return;
    }
    std::unique_ptr<Image> first(static_cast<Image*>(mapper.GetResult()));
    int w = 0, h = 0, used, surfaces, ids[3];
    mapper.GetInfo(w, h, used, surfaces, ids, nullptr);
    cv::Mat mapX(h, w, CV_32FC1), mapY(h, w, CV_32FC1);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            float x = float(c), y = float(r);
            if (!mapper.MapToPhoto(x, y)) x = y = -1.0f;
            mapX.at<float>(r, c) = x;
            mapY.at<float>(r, c) = y;
        }
    cv::Mat remapped;
    double ours = 0, ref = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        VOrdCollect given;
        s.Faces(given);
        TextureExtract extract(&s.photo, &given, nullptr, 0.0, kOutWidth, 1, 0);
        const int ok = extract.Extract();
        std::unique_ptr<Image> texture(static_cast<Image*>(extract.GetResult()));
        const double o = std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(ok);
        auto t1 = Clock::now();
        cv::remap(s.source, remapped, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                  cv::Scalar(128, 128, 128));
        const double r = std::chrono::duration<double>(Clock::now() - t1).count();
        benchmark::DoNotOptimize(remapped.data);
        ours += o;
        ref += r;
        state.SetIterationTime(o);
    }
    state.counters["width"] = w;
    state.counters["height"] = h;
    state.counters["ref_ms"] = benchmark::Counter(ref * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = ref > 0 ? ours / ref : 0;
}
BENCHMARK(BM_OrthoPhoto2000From24MP)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
